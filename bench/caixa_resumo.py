#!/usr/bin/env python3
"""The table of bench/caixa.sh from the stations' per-box lines.

usage: caixa_resumo.py ROUND_TRIP_MS ROUND_TRIP_AFTER_PAUSE_MS NAME=FILE[,FILE...]...
A name's files are the stations of one row, each file one station's boxes in their order.
Each FILE holds lines "line kind;ok|erro;total_us;pause_us;statements[;printer_us[;database_us]]".
Own work is total minus the label pause; the printer's answer to the status request and the time
in statements are inside it, their means shown apart, and what is left of the mean own work after
both (the station's own code and the hand-overs between its threads). The floor is statements x
the round trip of a trivial statement run back to back; the second floor uses its round trip after
100 ms of silence, as a box's statements meet the server; p50 and p99 are shown as multiples of
each floor. p99 is also shown without the line's first six boxes: PostgreSQL plans a prepared
statement again for each of its first five executions before it keeps a plan, and three of a box's
statements take milliseconds to plan.
"""

# Boxes at the start of a line that pay for planning their statements.
INICIO = 6
import statistics
import sys


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    k = (len(ordered) - 1) * p / 100
    low = int(k)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (k - low)


def read_boxes(path):
    """One station's boxes in their order: (good, own work ms, pause ms, statements, printer ms,
    database ms), the last two None when the line does not have them."""
    boxes = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.strip().split(";")
                if len(fields) not in (5, 6, 7):
                    continue
                total_us, pause_us, count = int(fields[2]), int(fields[3]), int(fields[4])
                boxes.append((fields[1] == "ok", (total_us - pause_us) / 1000, pause_us / 1000, count,
                              int(fields[5]) / 1000 if len(fields) >= 6 else None,
                              int(fields[6]) / 1000 if len(fields) >= 7 else None))
    except FileNotFoundError:
        pass
    return boxes


def main():
    round_trip_ms = float(sys.argv[1]) if sys.argv[1] else float("nan")
    after_pause_ms = float(sys.argv[2]) if sys.argv[2] else float("nan")
    print(f"ida e volta de um comando trivial (select 1): {round_trip_ms:.3f} ms em sequência, "
          f"{after_pause_ms:.3f} ms após 100 ms de silêncio")
    header = ("linha", "boas", "falhas", "próprio p50 ms", "p95 ms", "p99 ms", f"p99 sem as {INICIO} primeiras ms", "pausa média ms",
              "impressora média ms", "banco média ms", "resto média ms", "comandos/caixa boa", "piso ms",
              "p50 ÷ piso", "p99 ÷ piso", "piso após pausa ms", "p50 ÷ piso após pausa", "p99 ÷ piso após pausa")
    rows = []
    for arg in sys.argv[3:]:
        name, paths = arg.split("=", 1)
        good, failed, pauses, statements, printer, database = [], 0, [], [], [], []
        settled = []
        for path in paths.split(","):
            for seen, (ok, own, pause, count, printer_ms, database_ms) in enumerate(read_boxes(path), 1):
                if not ok:
                    failed += 1
                    continue
                good.append(own)
                if seen > INICIO:
                    settled.append(own)
                pauses.append(pause)
                if printer_ms is not None:
                    printer.append(printer_ms)
                if database_ms is not None:
                    database.append(database_ms)
                statements.append(count)
        per_box = statistics.median(statements) if statements else float("nan")
        floor = per_box * round_trip_ms
        floor_cold = per_box * after_pause_ms
        p50 = percentile(good, 50)
        p99 = percentile(good, 99)
        ratio = lambda value, base: f"{value / base:.1f}" if base else "-"
        mean = lambda values: statistics.mean(values) if values else float("nan")
        rest = mean(good) - mean(printer) - mean(database)
        rows.append((name, str(len(good)), str(failed), f"{p50:.2f}", f"{percentile(good, 95):.2f}",
                     f"{p99:.2f}", f"{percentile(settled, 99):.2f}", f"{mean(pauses):.2f}",
                     f"{mean(printer):.2f}", f"{mean(database):.2f}", f"{rest:.2f}",
                     f"{per_box:g}" + (f" (máx {max(statements)})" if statements else ""), f"{floor:.2f}",
                     ratio(p50, floor), ratio(p99, floor), f"{floor_cold:.2f}", ratio(p50, floor_cold),
                     ratio(p99, floor_cold)))
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(header)]
    print(" | ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("-+-".join("-" * w for w in widths))
    for r in rows:
        print(" | ".join(c.ljust(w) for c, w in zip(r, widths)))


if __name__ == "__main__":
    main()
