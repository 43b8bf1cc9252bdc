"""The measures of one table: our export and import, their baselines, pgloader, the duplicate-key
check, and the peak memory at two sizes. Each side of a measure runs once to warm up and then
`runs` times; every run, the warm-up too, is checked: its exit status, and the row count and md5
of what it wrote against the source.
"""

import os
import sqlite3
import time

import checks
from timing import repeat, run_steps

KEY_EXISTS = "已有主键"  # in the import's refusal of a key that the server table already holds


class RunFailed(Exception):
    pass


def _remove_sqlite_file(path):
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def _tail(text, lines=8):
    return "\n".join(text.strip().splitlines()[-lines:])


class Bench:
    def __init__(self, cluster, database, pgloader_database, pipelines, work, runs):
        self.cluster = cluster
        self.db = database
        self.pgloader_db = pgloader_database
        self.pipes = pipelines
        self.work = work
        self.runs = runs
        self.results = []
        self._series = {}  # (table, side) -> Series, for measures built on others

    # Running and checking.

    def _run(self, steps):
        return lambda: run_steps(steps, self.pipes.env(), self.work,
                                 os.path.join(self.work, "last"))

    @staticmethod
    def _succeeded(what, outcome):
        if outcome.status != 0:
            raise RunFailed(f"{what} exited with {outcome.status}: {_tail(outcome.stderr)}")

    def _side(self, key, what, prepare, steps, check):
        """Runs one side of a measure; returns its Series, or an error text when it failed.
        A wrong result marks the benchmark failed."""
        print(f"bench: {what} ...", flush=True)
        try:
            series = repeat(self.runs, prepare, self._run(steps), check)
        except (RunFailed, checks.CheckFailed, RuntimeError) as e:
            print(f"bench: {what} FAILED: {e}", flush=True)
            self._series[key] = str(e)
            return str(e)
        print(f"bench: {what}: median {series.median:.2f} s of {_rounded(series.seconds)} "
              f"(client CPU {series.median_cpu:.2f} s), peak RSS {series.peak_rss_mb:.1f} MB",
              flush=True)
        self._series[key] = series
        return series

    def _record(self, name, rows, data_mb, ours, baseline, baseline_name, target=None,
                counts_against_us=True):
        """One result. ours and baseline are a Series or an error text."""
        result = {"name": name, "rows": rows, "data_mb": round(data_mb, 1),
                  "baseline": baseline_name, "ours_s": None, "baseline_s": None,
                  "ratio": None, "peak_rss_mb": None}
        errors = []
        if ours is None:
            errors.append("ours: not measured, a step it needs failed")
        elif isinstance(ours, str):
            errors.append(f"ours: {ours}")
            result["check_failed"] = True
        elif ours is not None:
            result.update(ours_s=round(ours.median, 3), ours_runs_s=_rounded(ours.seconds),
                          ours_cpu_s=round(ours.median_cpu, 3),
                          peak_rss_mb=round(ours.peak_rss_mb, 1))
        if isinstance(baseline, str):
            errors.append(f"baseline: {baseline}")
            if counts_against_us:
                result["check_failed"] = True
        elif baseline is not None:
            result.update(baseline_s=round(baseline.median, 3),
                          baseline_runs_s=_rounded(baseline.seconds),
                          baseline_peak_rss_mb=round(baseline.peak_rss_mb, 1))
        if result["ours_s"] is not None and result["baseline_s"]:
            result["ratio"] = round(result["ours_s"] / result["baseline_s"], 3)
        if errors:
            result["error"] = "; ".join(errors)
        if target is not None:
            limit, text = target
            result["target"] = text
            result["target_met"] = None if result["ratio"] is None else result["ratio"] < limit
        self.results.append(result)
        return result

    # The source table.

    def _generate(self, table, rows):
        started = time.perf_counter()
        self.cluster.sql(self.db, f"drop table if exists {table.server_name}")
        self.cluster.sql(self.db, table.create_sql())
        self.cluster.sql(self.db, table.generate_sql(rows))
        self.cluster.sql(self.db, f"vacuum analyze {table.server_name}")
        print(f"bench: generated {rows} rows of {table.name} in "
              f"{time.perf_counter() - started:.1f} s", flush=True)

    def _data_mb(self, table):
        out = self.cluster.sql(self.db, f"select sum(octet_length(t::text)) from "
                                        f"{table.server_name} t")
        return int(out or 0) / 1e6

    def _server_digest(self, name, database=None):
        return checks.server_digest(self.cluster, database or self.db, name)

    def _drop(self, name, database=None):
        self.cluster.sql(database or self.db, f"drop table if exists {name}")

    # One table.

    def measure_table(self, table, rows):
        self._generate(table, rows)
        source = self._server_digest(table.server_name)
        if source[0] != rows:
            raise checks.CheckFailed(f"{table.name}: generated {source[0]} rows, not {rows}")
        data_mb = self._data_mb(table)
        name = table.name
        transfer = os.path.join(self.work, f"{name}.travik.sqlite")
        baseline_file = os.path.join(self.work, f"{name}.baseline.sqlite")
        csv = os.path.join(self.work, f"{name}.csv")
        imported = f"{table.server_name}_in"
        base_imported = f"{table.server_name}_base"

        # Export: ours, then the baseline.
        def check_export(outcome):
            self._succeeded(f"travik export {name}", outcome)
            checks.expect_same(f"export of {name} into {transfer}", source,
                               checks.sqlite_digest(transfer, table, transfer_file=True))

        ours_export = self._side((name, "export"), f"our export of {name}",
                                 lambda: _remove_sqlite_file(transfer),
                                 self.pipes.export(transfer, table), check_export)

        def prepare_export_baseline():
            _remove_sqlite_file(baseline_file)
            if os.path.exists(csv):
                os.remove(csv)
            connection = sqlite3.connect(baseline_file)
            connection.executescript(table.sqlite_create_sql())
            connection.close()

        def check_export_baseline(outcome):
            self._succeeded(f"export baseline of {name}", outcome)
            checks.expect_same(f"export baseline of {name} into {baseline_file}", source,
                               checks.sqlite_digest(baseline_file, table, transfer_file=False))

        base_export = self._side((name, "export baseline"), f"export baseline of {name}",
                                 prepare_export_baseline,
                                 self.pipes.export_baseline(csv, baseline_file, table),
                                 check_export_baseline)
        limit = 10 if table.long_column else 1.5
        self._record(f"export {name}", rows, data_mb, ours_export, base_export,
                     "psql \\copy to CSV + sqlite3 .import",
                     (limit, f"ratio < {limit}"))

        # Import: ours (from our transfer file), the baseline (from the baseline's file), and
        # pgloader (from the baseline's file).
        ours_import = None
        if not isinstance(ours_export, str):
            def check_import(outcome):
                self._succeeded(f"travik import {name} --into {imported}", outcome)
                checks.expect_same(f"import of {name} into {imported}", source,
                                   self._server_digest(imported))

            ours_import = self._side(
                (name, "import"), f"our import of {name}", lambda: self._drop(imported),
                self.pipes.import_(transfer, table, imported.upper(), f"{imported.upper()}_PK"),
                check_import)
        base_import = None
        if not isinstance(base_export, str):
            def prepare_import_baseline():
                self._drop(base_imported)
                # The same columns and no key, as the obvious pipeline makes it.
                self.cluster.sql(self.db, f"create table {base_imported} "
                                          f"(like {table.server_name})")
                if os.path.exists(csv):
                    os.remove(csv)

            def check_import_baseline(outcome):
                self._succeeded(f"import baseline of {name}", outcome)
                checks.expect_same(f"import baseline of {name} into {base_imported}", source,
                                   self._server_digest(base_imported))

            base_import = self._side(
                (name, "import baseline"), f"import baseline of {name}",
                prepare_import_baseline,
                self.pipes.import_baseline(csv, baseline_file, table, base_imported),
                check_import_baseline)
        limit = 10 if table.long_column else 2
        self._record(f"import {name}", rows, data_mb, ours_import, base_import,
                     "sqlite3 -csv + psql \\copy from", (limit, f"ratio < {limit}"))

        pgloader = self._pgloader(table, baseline_file, source, base_export)
        self._record(f"import {name} vs pgloader", rows, data_mb, ours_import, pgloader,
                     "pgloader from the baseline's SQLite file",
                     None if table.long_column else (1, "ratio < 1"),
                     counts_against_us=False)

        if isinstance(ours_import, str) or ours_import is None:
            return
        self._measure_duplicate_keys(table, rows, data_mb, transfer, source, imported,
                                     ours_import)

    def _pgloader(self, table, baseline_file, source, base_export):
        if isinstance(base_export, str):
            return "no baseline file to load"
        if not self.pipes.pgloader_available():
            return "pgloader is not installed (apt-get install pgloader failed)"

        # pgloader copies the baseline's file as it is: text columns, and an empty text where
        # the source had a null (the CSV of the export baseline cannot tell them apart).
        loaded = ", ".join(f"nullif({c.name.lower()}, '') as {c.name.lower()}"
                           for c in table.columns)
        loaded = f"(select {loaded} from {table.server_name})"

        def check(outcome):
            self._succeeded(f"pgloader {table.name}", outcome)
            checks.expect_same(f"pgloader of {table.name} into {self.pgloader_db}", source,
                               self._server_digest(loaded, self.pgloader_db))

        return self._side((table.name, "pgloader"), f"pgloader of {table.name}",
                          lambda: self._drop(table.server_name, self.pgloader_db),
                          self.pipes.pgloader(baseline_file, self.pgloader_db), check)

    def _measure_duplicate_keys(self, table, rows, data_mb, transfer, source, imported,
                                ours_import):
        name = table.name

        # Into the table that our import filled: it holds every key, so the check refuses the
        # import at the first row it looks at.
        def check_all_present(outcome):
            if outcome.status == 0 or KEY_EXISTS not in outcome.stderr:
                raise checks.CheckFailed(
                    f"import of {name} into {imported}, which holds every key, was not refused "
                    f"for a key (exit {outcome.status}): {_tail(outcome.stderr)}")
            checks.expect_same(f"{imported} after the refused import", source,
                               self._server_digest(imported))

        all_present = self._side((name, "dup all"), f"duplicate-key check of {name}, every key "
                                 "present", lambda: None,
                                 self.pipes.import_(transfer, table, imported.upper()),
                                 check_all_present)
        self._record(f"dup-key check {name}, every key present", rows, data_mb, all_present,
                     ours_import, "our import of the table")

        # Into a table that holds only the key that the check looks at last: every key of the
        # file is checked, and the import is refused at the end, before any row is written.
        last_key = _last_checked_key(transfer, table)
        holder = f"{table.server_name}_last"
        self._drop(holder)
        self.cluster.sql(self.db, f"create table {holder} (like {table.server_name} "
                                  "including all)")
        self.cluster.sql(self.db, f"insert into {holder} select * from {table.server_name} "
                                  f"where {table.key.lower()} = {int(last_key)}")

        def check_full(outcome):
            refusal = f"{table.key}={last_key}"
            if outcome.status == 0 or KEY_EXISTS not in outcome.stderr \
                    or refusal not in outcome.stderr:
                raise checks.CheckFailed(
                    f"import of {name} into {holder}, which holds the key {refusal}, was not "
                    f"refused for it (exit {outcome.status}): {_tail(outcome.stderr)}")
            count = int(self.cluster.sql(self.db, f"select count(*) from {holder}"))
            if count != 1:
                raise checks.CheckFailed(f"the refused import wrote {count - 1} rows into "
                                         f"{holder}")

        full = self._side((name, "dup full"), f"duplicate-key check of {name}, all keys",
                          lambda: None, self.pipes.import_(transfer, table, holder.upper()),
                          check_full)
        target = (0.5, "ratio < 0.5") if table.name == "NARROW" else None
        self._record(f"dup-key check {name}, all {rows} keys checked", rows, data_mb, full,
                     ours_import, "our import of the table", target)

    # Memory.

    def measure_memory(self, table, small_rows):
        """Our export and import of the first small_rows rows of a table already measured in
        full; the peak RSS at both sizes should be about the same."""
        name = table.name
        transfer = os.path.join(self.work, f"{name}.small.travik.sqlite")
        imported = f"{table.server_name}_small_in"
        key = table.key.lower()
        subset = f"(select * from {table.server_name} where {key} <= {small_rows})"
        source = self._server_digest(subset)

        def check_export(outcome):
            self._succeeded(f"travik export {name} --where", outcome)
            checks.expect_same(f"export of {small_rows} rows of {name}", source,
                               checks.sqlite_digest(transfer, table, transfer_file=True))

        small_export = self._side((name, "small export"), f"our export of {small_rows} rows "
                                  f"of {name}", lambda: _remove_sqlite_file(transfer),
                                  self.pipes.export(transfer, table, f"{table.key}<={small_rows}"),
                                  check_export)
        small_import = "no transfer file"
        if not isinstance(small_export, str):
            def check_import(outcome):
                self._succeeded(f"travik import {name} --into {imported}", outcome)
                checks.expect_same(f"import of {small_rows} rows of {name}", source,
                                   self._server_digest(imported))

            small_import = self._side(
                (name, "small import"), f"our import of {small_rows} rows of {name}",
                lambda: self._drop(imported),
                self.pipes.import_(transfer, table, imported.upper(), f"{imported.upper()}_PK"),
                check_import)
        for side in ("export", "import"):
            small = small_export if side == "export" else small_import
            big = self._series.get((name, side))
            self._memory_record(f"peak RSS {side} {name}", small_rows, small, big)

    def _memory_record(self, name, small_rows, small, big):
        result = {"name": f"{name}, {small_rows * 10} vs {small_rows} rows",
                  "rows": small_rows * 10, "ours_s": None, "baseline_s": None, "ratio": None,
                  "peak_rss_mb": None, "ratio_of": "peak_rss_mb",
                  "baseline": f"ours at {small_rows} rows",
                  "target": "ratio < 1.2 and peak RSS < 64 MB"}
        errors = [f"{label}: {'not measured' if side is None else side}"
                  for label, side in (("small", small), ("full", big))
                  if isinstance(side, str) or side is None]
        if errors:
            result["error"] = "; ".join(errors)
            if any(isinstance(side, str) for side in (small, big)):
                result["check_failed"] = True
            result["target_met"] = None
        else:
            result.update(ours_s=round(big.median, 3), baseline_s=round(small.median, 3),
                          peak_rss_mb=round(big.peak_rss_mb, 1),
                          baseline_peak_rss_mb=round(small.peak_rss_mb, 1),
                          ratio=round(big.peak_rss_mb / small.peak_rss_mb, 3))
            result["target_met"] = result["ratio"] < 1.2 and result["peak_rss_mb"] < 64
        self.results.append(result)


def _last_checked_key(transfer, table):
    """The key that the duplicate-key check looks at last: the last row of the key query it
    runs on the transfer file, in SQLite's order."""
    connection = sqlite3.connect(f"file:{transfer}?mode=ro", uri=True)
    try:
        last = None
        for (value,) in connection.execute(f"select {table.key} from {table.name}"):
            last = value
        return last
    finally:
        connection.close()


def _rounded(values):
    return [round(v, 3) for v in values]
