"""A throwaway PostgreSQL 15 cluster for one benchmark run.

The cluster lives in a temporary folder, listens on a free port of 127.0.0.1 only, lets the
benchmark user in with a password (scram-sha-256) and is removed when the run ends, also when
the run fails. As root the server runs as the postgres system user.
"""

import ctypes
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

PG_BIN = "/usr/lib/postgresql/15/bin"
USER = "travik_bench"
# A password for a cluster that lives for one run on the loopback interface only.
PASSWORD = "bench-only-secret"


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PgCluster:
    def __init__(self, catalog_script, extra_settings=()):
        self.catalog_script = catalog_script
        self.extra_settings = list(extra_settings)  # e.g. "log_statement=all" to profile
        self.dir = tempfile.mkdtemp(prefix="travik-bench-pg-")
        self.port = _free_port()
        self.server = None
        self._as_root = os.geteuid() == 0
        if self._as_root:
            pw = pwd.getpwnam("postgres")
            os.chown(self.dir, pw.pw_uid, pw.pw_gid)
            self._uid, self._gid = pw.pw_uid, pw.pw_gid

    def _as_server_user(self, argv):
        return ["runuser", "-u", "postgres", "--"] + argv if self._as_root else argv

    def _demote(self):
        if self._as_root:
            os.setgid(self._gid)
            os.setuid(self._uid)
        # The server dies with the benchmark, also when the benchmark is killed. Set after the
        # change of user, which clears it.
        pr_set_pdeathsig = 1
        ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL)

    def start(self):
        data = os.path.join(self.dir, "data")
        subprocess.run(
            self._as_server_user([f"{PG_BIN}/initdb", "-D", data, "-U", "postgres", "-E", "UTF8",
                                  "--locale=C.UTF-8", "--no-sync", "--auth-local=trust",
                                  "--auth-host=scram-sha-256"]),
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        log = open(os.path.join(self.dir, "postgres.log"), "ab")
        # The same durability shortcuts as the tests, for us and the baselines alike; a WAL
        # large enough that no checkpoint lands in the middle of a measure.
        settings = ["listen_addresses=127.0.0.1", "fsync=off", "synchronous_commit=off",
                    "full_page_writes=off", "shared_buffers=256MB", "max_wal_size=8GB",
                    "checkpoint_timeout=1h", "max_connections=50", "work_mem=16MB"]
        argv = [f"{PG_BIN}/postgres", "-D", data, "-p", str(self.port), "-k", self.dir]
        for setting in settings + self.extra_settings:
            argv += ["-c", setting]
        self.server = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=log,
                                       preexec_fn=self._demote)
        for _ in range(400):
            ready = subprocess.run([f"{PG_BIN}/pg_isready", "-q", "-h", self.dir, "-p",
                                    str(self.port)])
            if ready.returncode == 0:
                break
            if self.server.poll() is not None:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError(f"postgres did not start; see {self.dir}/postgres.log")
        if self.server.poll() is not None:
            raise RuntimeError(f"postgres stopped at start; see {self.dir}/postgres.log")
        self.super_sql("postgres",
                       f"create role {USER} login createrole password '{PASSWORD}'")

    def create_database(self, name, with_catalog=True):
        self.super_sql("postgres", f"create database {name} owner {USER} encoding 'UTF8'")
        self.super_sql(name, f"grant all on schema public to {USER}")
        if with_catalog:
            self._super_psql(name, ["-f", self.catalog_script])

    def _super_psql(self, database, args):
        argv = [f"{PG_BIN}/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", self.dir, "-p",
                str(self.port), "-U", "postgres", "-d", database] + args
        done = subprocess.run(self._as_server_user(argv), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"psql as postgres on {database} failed: {' '.join(args)}\n"
                               f"{done.stderr}")
        return done.stdout

    def super_sql(self, database, sql):
        return self._super_psql(database, ["-c", sql])

    def env(self):
        """The environment in which psql, pgloader and travik reach the server as USER."""
        env = dict(os.environ)
        env.update(PGHOST="127.0.0.1", PGPORT=str(self.port), PGUSER=USER,
                   PGPASSWORD=PASSWORD, TRAVIK_PASSWORD=PASSWORD)
        return env

    def psql_argv(self, database, *args):
        return ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                str(self.port), "-U", USER, "-d", database] + list(args)

    def sql(self, database, sql):
        """Runs sql as USER; returns the unaligned, tuples-only output without its last
        newline."""
        done = subprocess.run(self.psql_argv(database, "-At", "-F", "|", "-c", sql),
                              env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
        if done.returncode != 0:
            raise RuntimeError(f"psql failed on: {sql}\n{done.stderr}")
        return done.stdout.rstrip("\n")

    def odbc_connection(self, database):
        return (f"Driver={{PostgreSQL ANSI}};Server=127.0.0.1;Port={self.port};"
                f"Database={database};")

    def stop(self):
        if self.server is not None and self.server.poll() is None:
            self.server.send_signal(signal.SIGINT)  # fast shutdown
            try:
                self.server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.server = None
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
