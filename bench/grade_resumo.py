#!/usr/bin/env python3
"""The figures of bench/grade.sh.

usage: grade_resumo.py GRADE_CSV BLOQUEIO_TXT CAIXAS_CSV
GRADE_CSV: bench-grade's lines "name;count;p50;p95;max" (ms) and "name;value".
BLOQUEIO_TXT: the window-thread probe's lines "t_ms;lateness_us" and marks "t_ms;#name".
CAIXAS_CSV: the station's per-box lines "line kind;ok|erro;total_us;pause_us;statements".
"""
import sys

from caixa_resumo import percentile, read_boxes


def grade(path):
    names = {
        "completa": "recarga completa (botão atualizar)",
        "completa_desenho": "  + eventos e desenho depois dela",
        "parcial": "atualização após uma caixa",
        "parcial_desenho": "  + eventos e desenho depois dela",
    }
    print("1. grade da janela da estação (TF_ProducaoAutomatizada, consulta MainTable)")
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.strip().split(";")
            if len(fields) == 2:
                print(f"   {fields[0]}: {fields[1]}")
            elif len(fields) == 5:
                name, count, p50, p95, top = fields
                print(f"   {names.get(name, name)}: {count} vezes, p50 {float(p50):.2f} ms, "
                      f"p95 {float(p95):.2f} ms, máx {float(top):.2f} ms")


def bloqueio(path):
    phases = {"partida": [], "linha": [], "depois": []}
    phase = "partida"
    marks = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.strip().split(";")
            if len(fields) != 2:
                continue
            t, value = int(fields[0]), fields[1]
            if value.startswith("#"):
                marks.append((t, value[1:]))
                if value == "#inicio":
                    phase = "linha"
                elif value in ("#parada", "#fim") and phase == "linha":
                    phase = "depois"
                continue
            phases[phase].append((t, int(value) / 1000))
    print("2. linha em execução, thread da janela (atraso do temporizador de 5 ms da sonda)")
    served = [t for t, name in marks if name == "servindo"]
    if served:
        print(f"   abertura da janela (construída até servir o primeiro evento: consultas da linha, "
              f"grade carregada): {served[0]} ms")
    labels = {"partida": "partida (janela aberta, grade carregada)", "linha": "linha em execução",
              "depois": "parada e fechamento"}
    for key in ("partida", "linha"):
        samples = phases[key]
        if not samples:
            print(f"   {labels[key]}: sem amostras")
            continue
        values = [v for _, v in samples]
        duration = (samples[-1][0] - samples[0][0]) / 1000
        longest = sorted(samples, key=lambda s: -s[1])[:5]
        over = sum(1 for v in values if v > 50)
        print(f"   {labels[key]}: {len(values)} amostras em {duration:.1f} s, p50 {percentile(values, 50):.2f} ms, "
              f"p99 {percentile(values, 99):.2f} ms, p99,9 {percentile(values, 99.9):.2f} ms, "
              f"máx {max(values):.2f} ms, acima de 50 ms: {over}")
        print("     maiores (s desde a partida: ms): "
              + ", ".join(f"{t / 1000:.1f}: {v:.1f}" for t, v in longest))


def caixas(path):
    boxes = read_boxes(path)
    totals = [own for ok, own, *_ in boxes if ok]
    print(f"   caixas: {len(totals)} boas, {len(boxes) - len(totals)} falhas; trabalho próprio por caixa "
          f"p50 {percentile(totals, 50):.2f} ms, p99 {percentile(totals, 99):.2f} ms")


def main():
    grade(sys.argv[1])
    bloqueio(sys.argv[2])
    caixas(sys.argv[3])


if __name__ == "__main__":
    main()
