"""Driver of bench/queda.sh: kills a running station at random moments and looks for every box."""
import os
import random
import re
import socket
import subprocess
import sys
import threading
import time

bindir, trabalho, mortes, semente = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
aleatorio = random.Random(semente)
OK = "200: Transação OK".encode("latin-1")


def sql(texto):
    return subprocess.run(["psql", "-X", "-qAt", "-d", "korva", "-U", os.environ["KORVA_BENCH_ADMIN"], "-c", texto],
                          check=True, capture_output=True, text=True).stdout.strip()


def porta_livre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


etiquetas = os.path.join(trabalho, "etiquetas")
os.makedirs(etiquetas)
porta_imp = porta_livre()
log_impressora = os.path.join(trabalho, "impressora.log")
impressora = subprocess.Popen([os.path.join(bindir, "impressora-virtual"), "--pasta", etiquetas, "--porta-tcp",
                               str(porta_imp), "--sem-imagens"], stdout=open(log_impressora, "w"),
                              stderr=subprocess.STDOUT)
while "ESCUTANDO" not in open(log_impressora).read():
    time.sleep(0.05)
porta = porta_livre()
sql(f"update korva_pcp.parametro_balanca set porta_impressora_1 = '127.0.0.1:{porta_imp}'")
sql(f"update korva_pcp.linha_producao set port_automatizacao = {porta} where id_linha_producao = 3")

inicios = 0


def iniciar():
    global inicios
    inicios += 1
    log = open(os.path.join(trabalho, f"host-{inicios:03d}.log"), "w")
    env = dict(os.environ, KORVA_INICIO_AUTOMATICO="3")
    return subprocess.Popen([os.path.join(bindir, "host"), "--db", "dbname=korva", "--language", "1", "--company",
                             "1", "--non-modal"], stdout=log, stderr=subprocess.STDOUT, env=env)


def conectar(limite=60):
    fim = time.monotonic() + limite
    while True:
        try:
            s = socket.create_connection(("127.0.0.1", porta), timeout=1)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            return s
        except OSError:
            if time.monotonic() > fim:
                raise
            time.sleep(0.05)


def resposta(s, limite):
    """The station's answer to the frame in flight: "200", "400" or None (no answer, link gone)."""
    s.settimeout(0.05)
    recebido = b""
    fim = time.monotonic() + limite
    while time.monotonic() < fim:
        try:
            dados = s.recv(65536)
        except socket.timeout:
            if recebido.startswith(OK):
                return "200"
            if recebido.startswith(b"400: "):
                return "400: " + recebido[5:].decode("latin-1")
            continue
        except OSError:
            return None
        if not dados:
            return None
        recebido += dados
        if recebido == OK:
            return "200"
    return None


def quadro(pre):
    return b"000101010" + str(pre).encode() + b"R1012%18500g"


def ponto_da_caixa(pre_etiqueta):
    """Where the box in flight was when its station died, by what the database holds of it."""
    estado = sql("select case when c.etiqueta_confirmada is null then 'registrada, etiqueta por confirmar' "
                 "when c.resposta_enviada is null then 'etiquetada, resposta por enviar' "
                 "else 'respondida' end from korva_pcp.caixa_registrada c "
                 f"where c.id_pre_etiqueta = {pre_etiqueta}")
    return estado or "nada gravado"


onde = {"nada gravado": 0, "registrada, etiqueta por confirmar": 0, "etiquetada, resposta por enviar": 0,
        "respondida": 0}
sem_confirmacao = set()  # boxes a death left registered without a confirmed label
pre = 1030000000
respondidas = {}   # pre-label -> the answers it got
em_voo = None      # the box sent and not yet answered when the station died
enviadas = 0
for morte in range(mortes + 1):
    estacao = iniciar()
    s = conectar()
    ultima = morte == mortes
    # The station dies at a random moment, wherever the box in flight then is on its road; the
    # last start runs to a clean end.
    prazo = time.monotonic() + 4.0
    relogio = None
    if not ultima:
        relogio = threading.Timer(aleatorio.uniform(0.3, 3.0), estacao.kill)
        relogio.start()
    while True:
        if em_voo is None:
            if ultima and time.monotonic() > prazo:
                break
            pre += 1
            em_voo = pre
        try:
            s.sendall(quadro(em_voo))
            enviadas += 1
            r = resposta(s, 15)
        except OSError:
            r = None
        if r is None:
            if ultima:
                raise RuntimeError(f"pre-etiqueta {em_voo} sem resposta depois da última partida")
            relogio.join()
            estacao.wait()
            ponto = ponto_da_caixa(em_voo)
            onde[ponto] += 1
            if ponto == "registrada, etiqueta por confirmar":
                sem_confirmacao.add(em_voo)
            break
        respondidas.setdefault(em_voo, []).append(r)
        em_voo = None
    s.close()
    if ultima:
        estacao.terminate()
        estacao.wait()
impressora.terminate()
impressora.wait()

# What the database and the printer hold.
sem_registro = int(sql("select count(*) from korva_pcp.lote_entrada le where not exists (select 1 from "
                       "korva_pcp.producao_automatica pa where pa.id_lote_entrada = le.id_lote_entrada "
                       "and pa.mensagem_erro = 'Gerado Lote Entrada')"))
registradas = [l.split("|") for l in sql(
    "select pa.id_pre_etiqueta || '|' || le.numero_caixa from korva_pcp.producao_automatica pa "
    "join korva_pcp.lote_entrada le using (id_lote_entrada) where pa.mensagem_erro = 'Gerado Lote Entrada'").splitlines()]
falhas = set(sql("select distinct id_pre_etiqueta from korva_pcp.producao_automatica "
                 "where mensagem_erro like 'ERROR_9992%'").split())
impressos = {}
for nome in os.listdir(etiquetas):
    if nome.endswith(".zpl"):
        for numero in re.findall(r"\^FD(\d{11})\^FS", open(os.path.join(etiquetas, nome), encoding="latin-1").read()):
            impressos[numero] = impressos.get(numero, 0) + 1
sem_etiqueta = [p for p, n in registradas if n not in impressos and p not in falhas]
pre_duas_vezes = int(sql("select count(*) from (select id_pre_etiqueta from korva_pcp.producao_automatica "
                         "where mensagem_erro = 'Gerado Lote Entrada' group by 1 having count(*) > 1) x"))
numero_duas_vezes = int(sql("select count(*) from (select numero_caixa from korva_pcp.lote_entrada "
                            "group by 1 having count(*) > 1) x"))
nao_respondidas = [p for p in range(1030000001, pre + 1) if "200" not in respondidas.get(p, [])]
recusadas_0005 = [p for p, r in respondidas.items() if any("ERROR_0005" in x for x in r)]
nao_confirmadas = int(sql("select count(*) from korva_pcp.producao_automatica "
                          "where mensagem_erro like '%etiqueta não confirmada%'"))
reimpressas = sum(1 for n in impressos.values() if n > 1)

print(f"semente {semente}: {mortes} mortes, {pre - 1030000000} caixas, {enviadas} quadros enviados "
      f"(os reenviados incluídos), {len(registradas)} registradas, {sum(impressos.values())} etiquetas")
print("  onde a caixa em curso estava em cada morte: " + "; ".join(f"{k} {v}" for k, v in onde.items()))
print(f"  lote de entrada sem registro de produção      {sem_registro}")
print(f"  caixa registrada sem etiqueta e sem falha     {len(sem_etiqueta)}")
print(f"  caixa nunca respondida com 200                {len(nao_respondidas)}")
print(f"  caixa respondida com ERROR_0005               {len(recusadas_0005)}")
print(f"  pré-etiqueta registrada duas vezes            {pre_duas_vezes}")
print(f"  número de caixa dado duas vezes               {numero_duas_vezes}")
print(f"  caixas deixadas sem etiqueta confirmada {len(sem_confirmacao)} (uma morte pode cair de novo na mesma "
      f"caixa, enquanto a partida seguinte a retoma); mostradas como falha (etiqueta não confirmada) "
      f"{nao_confirmadas}; etiquetas impressas de novo {reimpressas}")
problemas = sem_registro + len(sem_etiqueta) + len(nao_respondidas) + len(recusadas_0005) + pre_duas_vezes + \
    numero_duas_vezes
sys.exit(1 if problemas else 0)
