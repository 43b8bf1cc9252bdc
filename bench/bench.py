#!/usr/bin/env python3
"""Travik's benchmark: our export and import of tables of millions of rows against the obvious
pipeline (COPY to CSV and sqlite3 .import; sqlite3 -csv and COPY from; pgloader), on a
throwaway PostgreSQL server, with every run's data checked.

    bench.py --build BUILD_DIR [--quick] [--runs N] [--tables NARROW,WIDE,BLOBS] [--out DIR]

Prints one Markdown table and writes the same figures to BUILD_DIR/bench/results.json. Exits
non-zero when any run moved the data wrong (a fast wrong answer is no result).
"""

import argparse
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import measures  # noqa: E402
import report  # noqa: E402
import tables  # noqa: E402
from pg_cluster import PgCluster  # noqa: E402
from pipelines import Pipelines  # noqa: E402
from timing import GNU_TIME  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATABASE = "bench"
PGLOADER_DATABASE = "bench_pgloader"


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build tree holding travik")
    parser.add_argument("--quick", action="store_true", help="a tenth of the sizes")
    parser.add_argument("--runs", type=int, default=3, help="timed runs after the warm-up")
    parser.add_argument("--out", help="where results.json and the work files go "
                        "(default: BUILD/bench)")
    parser.add_argument("--tables", default="NARROW,WIDE,BLOBS",
                        help="which tables to measure, comma-separated")
    args = parser.parse_args()
    args.tables = [tables.by_name(name) for name in args.tables.split(",") if name]
    return args


def _stop_on_signal(number, frame):
    # Unwinds like an error, so that the server is stopped and its folder removed.
    raise SystemExit(f"bench: stopped by signal {number}")


def main():
    signal.signal(signal.SIGTERM, _stop_on_signal)
    signal.signal(signal.SIGHUP, _stop_on_signal)
    args = parse_arguments()
    build = os.path.abspath(args.build)
    tool = os.path.join(build, "travik")
    if not os.access(tool, os.X_OK):
        sys.exit(f"bench: no travik tool at {tool}; build the travik_tool target first")
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"bench: no {GNU_TIME}; install the time package (./run bench does)")
    out_dir = os.path.abspath(args.out) if args.out else os.path.join(build, "bench")
    work = os.path.join(out_dir, "work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    scale = 10 if args.quick else 1
    started = time.time()
    catalog = os.path.join(SOURCE_DIR, "sql", "postgresql", "oracle_catalog.sql")
    with PgCluster(catalog) as cluster:
        cluster.create_database(DATABASE)
        cluster.create_database(PGLOADER_DATABASE, with_catalog=False)
        pipelines = Pipelines(cluster, DATABASE, tool, work)
        bench = measures.Bench(cluster, DATABASE, PGLOADER_DATABASE, pipelines, work,
                               args.runs)
        for table in args.tables:
            bench.measure_table(table, table.full_rows // scale)
        if tables.NARROW in args.tables:
            bench.measure_memory(tables.NARROW, tables.NARROW.full_rows // scale // 10)
    results = bench.results
    meta = {"quick": args.quick, "runs": args.runs, "warm_up_runs": 1,
            "minutes": round((time.time() - started) / 60, 1)}
    report.write_json(os.path.join(out_dir, "results.json"), results, meta)
    print(report.markdown(results, meta))
    failures = [r for r in results if r.get("check_failed")]
    if failures:
        print(f"\nbench: {len(failures)} measure(s) moved the data wrong; see 'error' above",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
