"""The benchmark's figures as a Markdown table and as JSON."""

import json
import os


def write_json(path, results, meta):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"meta": meta, "results": results}, out, ensure_ascii=False, indent=2)
        out.write("\n")


def _number(value, digits=2):
    return "—" if value is None else f"{value:,.{digits}f}"


def _rate(amount, seconds):
    return None if not seconds or amount is None else amount / seconds


def _target(result):
    if "target" not in result:
        return ""
    met = result.get("target_met")
    word = "n/a" if met is None else ("met" if met else "MISSED")
    return f"{word} ({result['target']})"


def markdown(results, meta):
    size = "quick (a tenth of the sizes)" if meta["quick"] else "full"
    lines = [f"Travik benchmark, {size}: median of {meta['runs']} runs after "
             f"{meta['warm_up_runs']} warm-up, {meta['minutes']} min in all.", "",
             "| Measure | Rows | Ours s | Rows/s | MB/s | Peak RSS MB | Baseline | Baseline s "
             "| Ratio | Target |",
             "|---|---:|---:|---:|---:|---:|---|---:|---:|---|"]
    for r in results:
        memory = r.get("ratio_of") == "peak_rss_mb"
        rows_per_s = _rate(r["rows"], r["ours_s"])
        mb_per_s = None if memory else _rate(r.get("data_mb"), r["ours_s"])
        peak = _number(r["peak_rss_mb"], 1)
        if memory and r.get("baseline_peak_rss_mb") is not None:
            peak = f"{peak} (vs {_number(r['baseline_peak_rss_mb'], 1)})"
        ratio = _number(r["ratio"], 2)
        if memory and r["ratio"] is not None:
            ratio += " (RSS)"
        lines.append(f"| {r['name']} | {r['rows']:,} | {_number(r['ours_s'])} | "
                     f"{_number(rows_per_s, 0)} | {_number(mb_per_s, 1)} | {peak} | "
                     f"{r['baseline']} | {_number(r['baseline_s'])} | {ratio} | "
                     f"{_target(r)} |")
    errors = [r for r in results if r.get("error")]
    if errors:
        lines += ["", "Errors:"]
        lines += [f"- {r['name']}: {r['error']}" for r in errors]
    lines += ["", "MB/s counts the rows' text (PostgreSQL's record text) moved per second. "
              "Ratio: our median over the baseline's (for the duplicate-key checks, over our "
              "own import; for peak RSS, the full size's RSS over the small size's)."]
    return "\n".join(lines)
