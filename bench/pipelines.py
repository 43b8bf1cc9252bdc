"""The command lines of each side of a measure: our tool, and the obvious pipeline a user would
compare it with (COPY to CSV and sqlite3 .import; sqlite3 -csv and COPY from; pgloader).
"""

import os
import shutil

from timing import Step


class Pipelines:
    def __init__(self, cluster, database, tool, work):
        self.cluster = cluster
        self.database = database
        self.tool = tool
        self.work = work

    def env(self):
        env = self.cluster.env()
        # The tool writes its messages in the terminal's encoding; UTF-8 keeps them readable.
        env["LC_ALL"] = "C.UTF-8"
        return env

    def _tool(self, transfer_file, *command, create=False):
        argv = [self.tool, "--server", self.cluster.odbc_connection(self.database), "--user",
                self.cluster_user(), "--file", transfer_file]
        if create:
            argv.append("--create")
        return [Step(argv + list(command))]

    def cluster_user(self):
        return self.cluster.env()["PGUSER"]

    # Ours.

    def export(self, transfer_file, table, where=None):
        command = ["export", table.name] + (["--where", where] if where else [])
        return self._tool(transfer_file, *command, create=True)

    def import_(self, transfer_file, table, into, key_name=None):
        command = ["import", table.name, "--into", into]
        if key_name:
            command += ["--key-name", key_name]
        return self._tool(transfer_file, *command)

    # The baselines.

    def _psql(self, *args):
        return self.cluster.psql_argv(self.database, *args)

    def export_baseline(self, csv_path, sqlite_path, table):
        copy = f"\\copy {table.server_name} to '{csv_path}' csv"
        return [Step(self._psql("-c", copy)),
                Step(["sqlite3", sqlite_path, f".import --csv {csv_path} {table.name}"])]

    def import_baseline(self, csv_path, sqlite_path, table, into):
        # CSV has one empty text for both an empty value and a null; the SQLite side holds an
        # empty text where the server had a null, so COPY takes the empty text back as null.
        columns = ", ".join(c.name.lower() for c in table.columns)
        copy = f"\\copy {into} from '{csv_path}' with (format csv, force_null ({columns}))"
        return [Step(["sqlite3", "-csv", sqlite_path, f'select * from "{table.name}"'],
                     stdout_path=csv_path),
                Step(self._psql("-c", copy))]

    @staticmethod
    def pgloader_available():
        return shutil.which("pgloader") is not None

    def pgloader(self, sqlite_path, target_database):
        root = os.path.join(self.work, "pgloader")
        os.makedirs(root, exist_ok=True)
        target = (f"pgsql://{self.cluster_user()}@127.0.0.1:{self.cluster.port}/"
                  f"{target_database}")
        # The default prefetch of 100 000 rows exhausts pgloader's heap on the 1 KB rows of WIDE
        # and the 8 KB rows of BLOBS.
        return [Step(["pgloader", "--root-dir", root, "--logfile",
                      os.path.join(root, "pgloader.log"), "--with", "prefetch rows = 1000",
                      f"sqlite://{sqlite_path}", target])]
