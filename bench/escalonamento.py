#!/usr/bin/env python3
"""Where a line's boxes spent CPU and waited for a core, from the kernel's scheduler statistics.

usage: escalonamento.py foto FILE PID...                    # every thread of the PIDs and their children
       escalonamento.py resumo LINE BOXES A B HOST_PID      # per box, between two photos

/proc/<pid>/task/<tid>/schedstat holds, per thread, the time it ran on a core, the time it waited
ready to run for one (the run queue), and how many times it was given a core. The summary groups
the threads: the station's window thread, its reading thread, its other threads, the label jobs
(a thread per box, gone before the second photo: only their CPU is known, from the process'
total), the database server's processes (the station's connection among them) and the simulated
equipment and printer still running at the second photo. A thread woken by a reply waits in the
run queue until a core takes it: another thread holds the core, or, on a virtual machine, the idle
core has to be woken by the hypervisor first.
"""
import os
import sys

# Titles of the server's own processes; any other "postgres: ..." is a client's connection.
PROCESSOS_DO_SERVIDOR = ("checkpointer", "background writer", "walwriter", "autovacuum", "logical replication",
                         "archiver", "stats")


def threads(pid):
    """(pid, tid, name) of every thread of the process and of every process below it."""
    found = []
    pending = [pid]
    while pending:
        p = pending.pop()
        try:
            for tid in os.listdir(f"/proc/{p}/task"):
                try:
                    with open(f"/proc/{p}/task/{tid}/comm", encoding="utf-8") as f:
                        name = f.read().strip()
                    if name == "postgres":
                        # The server's processes tell their role in their title: a client's
                        # connection reads "postgres: USER DATABASE ...".
                        with open(f"/proc/{p}/cmdline", "rb") as f:
                            title = f.read().split(b"\0")[0].decode("utf-8", "replace")
                        if title.startswith("postgres: ") and not title[10:].startswith(PROCESSOS_DO_SERVIDOR):
                            name = "postgres conexão"
                    found.append((p, tid, name))
                    with open(f"/proc/{p}/task/{tid}/children", encoding="utf-8") as f:
                        pending.extend(f.read().split())
                except OSError:
                    pass
        except OSError:
            pass
    return found


def foto(out, pids):
    with open(out, "w", encoding="utf-8") as f:
        for root in pids:
            # The process' CPU, its ended threads' included (the label jobs are threads of one box).
            try:
                with open(f"/proc/{root}/stat", encoding="utf-8") as s:
                    campos = s.read().rsplit(")", 1)[1].split()
                ns = (int(campos[11]) + int(campos[12])) * 1_000_000_000 // os.sysconf("SC_CLK_TCK")
                f.write(f"{root} {root} processo {ns} 0 0 processo\n")
            except OSError:
                pass
            for pid, tid, name in threads(root):
                try:
                    with open(f"/proc/{pid}/task/{tid}/schedstat", encoding="utf-8") as s:
                        run, wait, slices = s.read().split()[:3]
                except OSError:
                    continue
                f.write(f"{root} {pid} {tid} {run} {wait} {slices} {name}\n")


def grupo(root, pid, tid, name, host):
    if root != host:
        if name == "postgres conexão":
            return "servidor, conexões"
        return "servidor, outros" if name.startswith("postgres") else "equipamentos"
    if tid == pid:
        return "janela"
    if name.startswith("TThreadLeitura"):
        return "leitura"
    if name.startswith("TGeraEtiqueta"):
        return "etiqueta"
    return "host, outras"


def ler(path):
    data = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            root, pid, tid, run, wait, slices, name = line.rstrip("\n").split(" ", 6)
            data[(root, pid, tid)] = (int(run), int(wait), int(slices), name)
    return data


def resumo(linha, boxes, a, b, host):
    antes, depois = ler(a), ler(b)
    totals = {}
    vivas = 0
    for key, (run, wait, slices, name) in depois.items():
        if key[2] == "processo":
            continue
        run0, wait0, slices0, _ = antes.get(key, (0, 0, 0, name))
        if key[0] == host:
            vivas += run - run0
        g = grupo(key[0], key[1], key[2], name, host)
        t = totals.setdefault(g, [0, 0, 0])
        t[0] += run - run0
        t[1] += wait - wait0
        t[2] += slices - slices0
    # Threads that ended between the photos (a label job per box) count only in the process' CPU.
    chave = (host, host, "processo")
    if chave in antes and chave in depois:
        totals["etiqueta e outras que terminaram"] = [max(0, depois[chave][0] - antes[chave][0] - vivas), 0, 0]
    ordem = ["janela", "leitura", "etiqueta", "host, outras", "etiqueta e outras que terminaram",
             "servidor, conexões", "servidor, outros", "equipamentos"]
    partes = []
    for g in ordem:
        if g in totals:
            run, wait, slices = totals[g]
            if g == "etiqueta e outras que terminaram":
                partes.append(f"{g} {run / 1e6 / boxes:.2f} / -")
            else:
                partes.append(f"{g} {run / 1e6 / boxes:.2f} / {wait / 1e6 / boxes:.2f} ({slices / boxes:.1f})")
    print(f"{linha}, {boxes} caixas: por caixa, CPU ms / espera por um núcleo ms (vezes que teve um núcleo): "
          + "; ".join(partes))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "foto":
        foto(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 7 and sys.argv[1] == "resumo":
        resumo(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
