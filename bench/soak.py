"""Driver of bench/soak.sh: random boxes through one live station per line kind, a ledger of what
each box must leave in the database, and the comparison afterwards."""
import collections
import os
import random
import socket
import subprocess
import sys
import threading
import time

bindir, trabalho, caixas = sys.argv[1], sys.argv[2], int(sys.argv[3])
linhas = sys.argv[4:] or ["torfresma", "aplipack", "serial"]
semente = os.environ.get("KORVA_SOAK_SEMENTE", "20261215")
rng = random.Random(semente)
# The first resident size is read after this many boxes (fewer in a short run).
MARCA_RSS = min(500, caixas // 2)
LIMITE = 30  # seconds a box may take before it counts as lost

BOM = "Gerado Lote Entrada"
QUALQUER = "*"  # any failure record (garbage: which check fails first is not the point)


class Banco:
    """One psql process kept open: a statement per box would cost more than the box."""

    def __init__(self):
        self.p = subprocess.Popen(["psql", "-X", "-qAt", "-v", "ON_ERROR_STOP=1", "-d", "korva", "-U",
                                   os.environ["KORVA_BENCH_ADMIN"]], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)

    def linhas(self, texto):
        self.p.stdin.write(texto.rstrip().rstrip(";") + ";\nselect '#fim#';\n")
        self.p.stdin.flush()
        saida = []
        while True:
            linha = self.p.stdout.readline()
            if linha == "":
                raise RuntimeError("psql ended")
            linha = linha.rstrip("\n")
            if linha == "#fim#":
                return saida
            saida.append(linha)

    def valor(self, texto):
        r = self.linhas(texto)
        return r[0] if r else ""


db = Banco()


def porta_livre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def ultimo():
    return int(db.valor("select coalesce(max(id_producao_automatica), 0) from korva_pcp.producao_automatica"))


def contar_desde(desde):
    return int(db.valor(f"select count(*) from korva_pcp.producao_automatica where id_producao_automatica > {desde}"))


def esperar_registros(desde, n, host):
    """Waits until n records came after `desde`; False after LIMITE or when the host is gone."""
    fim = time.monotonic() + LIMITE
    while time.monotonic() < fim:
        if contar_desde(desde) >= n:
            return True
        if host.poll() is not None:
            return False
        time.sleep(0.003)
    return False


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for linha in f:
                if linha.startswith("VmRSS:"):
                    return int(linha.split()[1])
    except OSError:
        pass
    return 0


def iniciar_host(linha, nome):
    log = open(os.path.join(trabalho, f"host-{nome}.log"), "w")
    env = dict(os.environ, KORVA_INICIO_AUTOMATICO=str(linha))
    return subprocess.Popen([os.path.join(bindir, "host"), "--db", "dbname=korva", "--language", "1",
                             "--company", "1", "--non-modal"], stdout=log, stderr=subprocess.STDOUT, env=env)


def log_host(nome):
    with open(os.path.join(trabalho, f"host-{nome}.log"), encoding="utf-8", errors="replace") as f:
        return f.read()


def esperar_no_log(nome, texto, host, limite=60):
    fim = time.monotonic() + limite
    while time.monotonic() < fim:
        if texto in log_host(nome):
            return True
        if host.poll() is not None:
            return False
        time.sleep(0.05)
    return False


# The kinds of box and how often each comes (per 1000). Each line leaves out what it cannot send.
PESOS = {
    "boa": 640, "peso padrão": 40, "pré-etiqueta desconhecida": 25, "pré-etiqueta usada": 25,
    "leve": 20, "pesada": 20, "sem peso": 20, "peças abaixo": 15, "peças acima": 15, "sem produto": 15,
    "pré-etiqueta zero": 10, "sem ordem": 15, "linha inativa": 10, "amostra": 10, "peso padrão fora": 10,
    "lixo": 40, "lixo longo": 5, "código curto": 15, "dividida": 30, "fundidas": 20, "sem peso (balança muda)": 10,
}


class Livro:
    """The ledger: what was sent and what each sending must leave, as (message code, pre-label)."""

    def __init__(self):
        self.por_tipo = collections.Counter()
        self.esperados = []  # (code, pre-label text or QUALQUER)
        self.boas = []
        self.enviadas = []  # in order, for the ledger file

    def caixa(self, tipo, *registros):
        self.por_tipo[tipo] += 1
        self.enviadas.append((tipo, registros))
        for codigo, pre in registros:
            self.esperados.append((codigo, pre))
            if codigo == BOM:
                self.boas.append(pre)


def sortear(tipos):
    nomes = [t for t in tipos if PESOS[t] > 0]
    return rng.choices(nomes, weights=[PESOS[t] for t in nomes])[0]


def lixo_curto():
    # Never whitespace (the cycle trims it away), never only digits; starts with a letter so the
    # product field is no number.
    alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz;:%.,-_/*#@!?" + "".join(map(chr, range(0xA1, 0x100)))
    return rng.choice("XYZQW") + "".join(rng.choice(alfabeto) for _ in range(rng.randint(2, 38)))


# Torfresma: the peer sends a frame and waits for its reply (200 or 400) before the next one.
def torfresma(livro, resultado):
    porta = porta_livre()
    db.linhas(f"update korva_pcp.linha_producao set port_automatizacao = {porta} where id_linha_producao = 3")
    host = iniciar_host(3, "torfresma")
    resultado["host"] = host
    if not esperar_no_log("torfresma", "estado: ERP Disponível - Aguardando...", host):
        raise RuntimeError("a estação Torfresma não iniciou")
    s = socket.create_connection(("127.0.0.1", porta))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.settimeout(0.2)
    recebido = bytearray()
    respostas = collections.Counter()
    sem_resposta = [0]

    def esperar_resposta():
        fim = time.monotonic() + LIMITE
        while time.monotonic() < fim:
            # A reply has no terminator: it is whole once the next one starts or nothing follows.
            for marca in (b"200: ", b"400: "):
                i = recebido.find(marca)
                if i >= 0:
                    j = min([k for k in (recebido.find(b"200: ", i + 5), recebido.find(b"400: ", i + 5)) if k >= 0],
                            default=-1)
                    respostas[marca[:3].decode()] += 1
                    del recebido[:j if j >= 0 else len(recebido)]
                    return True
            try:
                dados = s.recv(65536)
                if not dados:
                    return False
                recebido.extend(dados)
            except socket.timeout:
                if host.poll() is not None:
                    return False
        sem_resposta[0] += 1
        return False

    def enviar(dados, respostas_esperadas=1):
        s.sendall(dados)
        for _ in range(respostas_esperadas):
            esperar_resposta()

    def quadro(pre, produto=101010, pecas="12", peso=None):
        peso = f"{rng.randint(15000, 25000):05d}g" if peso is None else peso
        return f"{produto:09d}{pre}R10{pecas}%{peso}".encode("latin-1")

    n = [1200]

    def nova():
        n[0] += 1
        return str(1030000000 + n[0])

    tipos = [t for t in PESOS if t not in ("código curto", "sem peso (balança muda)")]
    for i in range(caixas):
        if i == MARCA_RSS:
            resultado["rss_inicio"] = rss_kb(host.pid)
        tipo = sortear(tipos)
        if tipo == "pré-etiqueta usada" and not livro.boas:
            tipo = "boa"
        if tipo == "boa":
            pre = nova()
            livro.caixa(tipo, (BOM, pre))
            enviar(quadro(pre))
        elif tipo == "peso padrão":
            pre = nova()
            livro.caixa(tipo, (BOM, pre))
            enviar(quadro(pre, 101030, peso=f"{rng.randint(10550, 10950):05d}g"))
        elif tipo == "peso padrão fora":
            pre = nova()
            livro.caixa(tipo, ("ERROR_0015", pre))
            enviar(quadro(pre, 101030, peso=f"{rng.randint(12000, 13000):05d}g"))
        elif tipo == "pré-etiqueta desconhecida":
            pre = str(1039000000 + rng.randint(1, 999999))
            livro.caixa(tipo, ("ERROR_0004", ""))
            enviar(quadro(pre))
        elif tipo == "pré-etiqueta usada":
            pre = rng.choice(livro.boas)
            livro.caixa(tipo, ("ERROR_0005", pre))
            enviar(quadro(pre))
        elif tipo in ("leve", "pesada", "sem peso", "peças abaixo", "peças acima", "sem ordem"):
            pre = nova()
            codigo, q = {
                "leve": ("ERROR_0008", lambda: quadro(pre, peso=f"{rng.randint(1000, 9000):05d}g")),
                "pesada": ("ERROR_0009", lambda: quadro(pre, peso=f"{rng.randint(40000, 60000):05d}g")),
                "sem peso": ("ERROR_0002", lambda: quadro(pre, peso=rng.choice(["0g", "00000g", "A8500g", "g"]))),
                "peças abaixo": ("ERROR_0011", lambda: quadro(pre, pecas="00")),
                "peças acima": ("ERROR_0012", lambda: quadro(pre, pecas=str(rng.randint(41, 99)))),
                "sem ordem": ("ERROR_0006", lambda: quadro(pre, 999999)),
            }[tipo]
            livro.caixa(tipo, (codigo, pre))
            enviar(q())
        elif tipo == "sem produto":
            # The product is read first: its failure keeps no pre-label.
            livro.caixa(tipo, ("ERROR_0001", ""))
            enviar(quadro(nova(), 0))
        elif tipo == "pré-etiqueta zero":
            livro.caixa(tipo, ("ERROR_0001", "0"))
            enviar(quadro("0000000000"))
        elif tipo == "linha inativa":
            pre = str(1050000000 + rng.randint(1, 1190))
            livro.caixa(tipo, ("ERROR_0014", pre))
            enviar(quadro(pre))
        elif tipo == "amostra":
            pre = str(1030000000 + rng.randint(1191, 1200))
            livro.caixa(tipo, ("ERROR_0018", pre))
            enviar(quadro(pre))
        elif tipo == "lixo":
            livro.caixa(tipo, (QUALQUER, QUALQUER))
            enviar(lixo_curto().encode("latin-1"))
        elif tipo == "lixo longo":
            # Longer than any frame: one failure record whatever it holds.
            livro.caixa(tipo, ("ERROR_0019", ""))
            enviar(bytes(rng.choice(b"0123456789ABCDEFxyz%;") for _ in range(rng.randint(41, 5000))))
        elif tipo == "dividida":
            # Each piece waits for its own reply, so each piece is a frame of its own: two records.
            pre = nova()
            if rng.random() < 0.5:
                # Cut inside the weight: 185 g is too light, "00g" has no product.
                livro.caixa(tipo, ("ERROR_0008", pre), ("ERROR_0001", ""))
                enviar(quadro(pre, peso="185"))
                enviar(b"00g")
            else:
                # Cut before the "g": the weight reads without it, the box is good.
                livro.caixa(tipo, (BOM, pre), ("ERROR_0001", ""))
                enviar(quadro(pre, peso="18500"))
                enviar(b"g")
        elif tipo == "fundidas":
            # Two frames in one segment are one text to the station, longer than a frame: one
            # failure record and neither box registered (the peer is told 400 and sends them again).
            livro.caixa(tipo, ("ERROR_0019", ""))
            enviar(quadro(nova()) + quadro(nova()))
    resultado["rss_fim"] = rss_kb(host.pid)
    resultado["sem_resposta"] = sem_resposta[0]
    resultado["respostas"] = respostas
    time.sleep(0.5)
    s.close()


# Aplipack: our server sends a message and waits for the records it must leave before the next.
def aplipack(livro, resultado):
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    db.linhas(f"update korva_pcp.linha_producao set port_automatizacao = {srv.getsockname()[1]}, "
              "imprime_etiqueta_erro = 0 where id_linha_producao = 2")
    host = iniciar_host(2, "aplipack")
    resultado["host"] = host
    srv.settimeout(60)
    cli, _ = srv.accept()
    cli.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    perdidos = [0]

    def enviar(dados, registros=1):
        desde = ultimo()
        cli.sendall(dados)
        if registros and not esperar_registros(desde, registros, host):
            perdidos[0] += 1

    def msg(caixa, produto=101010, pecas="012", peso=None):
        peso = f"{rng.randint(1500, 2500) / 100:05.2f}" if peso is None else peso
        return f"AP{caixa};{produto:06d}{pecas};{peso}".encode("latin-1")

    n = [1200]

    def nova():
        n[0] += 1
        return str(2000000 + n[0])

    tipos = [t for t in PESOS if t not in ("código curto", "sem peso (balança muda)")]
    for i in range(caixas):
        if i == MARCA_RSS:
            resultado["rss_inicio"] = rss_kb(host.pid)
        tipo = sortear(tipos)
        if tipo == "pré-etiqueta usada" and not livro.boas:
            tipo = "boa"
        if tipo == "boa":
            pre = nova()
            livro.caixa(tipo, (BOM, pre))
            enviar(msg(pre))
        elif tipo == "peso padrão":
            pre = nova()
            livro.caixa(tipo, (BOM, pre))
            enviar(msg(pre, 101030, peso=f"{rng.randint(1055, 1095) / 100:05.2f}"))
        elif tipo == "peso padrão fora":
            pre = nova()
            livro.caixa(tipo, ("ERROR_0015", pre))
            enviar(msg(pre, 101030, peso=f"{rng.randint(1200, 1300) / 100:05.2f}"))
        elif tipo == "pré-etiqueta desconhecida":
            livro.caixa(tipo, ("ERROR_0004", ""))
            enviar(msg(str(2900000 + rng.randint(1, 99999))))
        elif tipo == "pré-etiqueta usada":
            pre = rng.choice(livro.boas)
            livro.caixa(tipo, ("ERROR_0005", pre))
            enviar(msg(pre))
        elif tipo in ("leve", "pesada", "peças abaixo", "peças acima", "sem ordem"):
            pre = nova()
            codigo, m = {
                "leve": ("ERROR_0008", lambda: msg(pre, peso=f"{rng.randint(100, 900) / 100:05.2f}")),
                "pesada": ("ERROR_0009", lambda: msg(pre, peso=f"{rng.randint(4000, 6000) / 100:05.2f}")),
                "peças abaixo": ("ERROR_0011", lambda: msg(pre, pecas="000")),
                "peças acima": ("ERROR_0012", lambda: msg(pre, pecas=f"0{rng.randint(41, 99)}")),
                "sem ordem": ("ERROR_0006", lambda: msg(pre, 999999)),
            }[tipo]
            livro.caixa(tipo, (codigo, pre))
            enviar(m())
        elif tipo == "sem peso":
            # Found while the message is taken apart, before the pre-label is read.
            livro.caixa(tipo, ("ERROR_0002", ""))
            enviar(msg(nova(), peso=rng.choice(["00000", "1X.50", "18"])))
        elif tipo == "sem produto":
            livro.caixa(tipo, ("ERROR_0001", ""))
            enviar(msg(nova(), 0))
        elif tipo == "pré-etiqueta zero":
            livro.caixa(tipo, ("ERROR_0001", "0"))
            enviar(msg("0000000"))
        elif tipo == "linha inativa":
            pre = str(2600000 + rng.randint(1, 200))
            livro.caixa(tipo, ("ERROR_0014", pre))
            enviar(msg(pre))
        elif tipo == "amostra":
            pre = str(2000000 + rng.randint(1191, 1200))
            livro.caixa(tipo, ("ERROR_0018", pre))
            enviar(msg(pre))
        elif tipo == "lixo":
            livro.caixa(tipo, (QUALQUER, QUALQUER))
            enviar(lixo_curto().encode("latin-1"))
        elif tipo == "lixo longo":
            livro.caixa(tipo, (QUALQUER, QUALQUER))
            enviar(bytes(rng.choice(b"ABCDEFxyz;.") for _ in range(rng.randint(41, 5000))))
        elif tipo == "dividida":
            # Each piece waits for its record, so each is a message of its own.
            pre = nova()
            m = msg(pre)
            if rng.random() < 0.5:
                livro.caixa(tipo, ("ERROR_0002", ""), ("ERROR_0002", ""))
                enviar(m[:14])
                enviar(m[14:])
            else:
                # A weight cut short is no weight; the rest has no product.
                livro.caixa(tipo, ("ERROR_0002", ""), ("ERROR_0001", ""))
                enviar(m[:23])
                enviar(m[23:])
        elif tipo == "fundidas":
            # Aplipack messages have no terminator and fixed positions: two in one segment are one
            # message whose first 25 characters are the first box, which is registered; the second
            # box is not seen. The server sends it again (as it would after a message it replaced).
            a, b = nova(), nova()
            livro.caixa(tipo, (BOM, a), (BOM, b))
            enviar(msg(a) + msg(b))
            enviar(msg(b))
    resultado["rss_fim"] = rss_kb(host.pid)
    resultado["sem_resposta"] = perdidos[0]
    time.sleep(0.5)
    cli.close()
    srv.close()


# Serial reader and scale on pseudo-terminals. The scale sends the box's frame every 10 ms from
# the code until its record; a box that fails before weighing gets no scale frames.
def serial(livro, resultado):
    leitor, balanca = os.path.join(trabalho, "leitor"), os.path.join(trabalho, "balanca")
    socats = [subprocess.Popen(["socat", f"pty,raw,echo=0,link={c}", f"pty,raw,echo=0,link={c}-sim"])
              for c in (leitor, balanca)]
    while not (os.path.exists(leitor + "-sim") and os.path.exists(balanca + "-sim")):
        time.sleep(0.02)
    db.linhas(f"update korva_pcp.parametro_balanca set porta_leitor = '{leitor}'; "
              f"update korva_pcp.parametro_balanca_item set porta = '{balanca}' where comunicacao = 'S'; "
              "update korva_pcp.linha_producao set imprime_etiqueta_erro = 0, timeout_pesagem = 300 "
              "where id_linha_producao = 1")
    pl = os.open(leitor + "-sim", os.O_WRONLY | os.O_NOCTTY)
    pb = os.open(balanca + "-sim", os.O_WRONLY | os.O_NOCTTY)
    host = iniciar_host(1, "serial")
    resultado["host"] = host
    if not esperar_no_log("serial", "estado: ERP Disponível - Aguardando...", host):
        raise RuntimeError("a estação serial não iniciou")
    time.sleep(1)
    quadro_balanca = [None]
    fim_balanca = threading.Event()

    def balanca_envia():
        while not fim_balanca.is_set():
            q = quadro_balanca[0]
            if q:
                os.write(pb, q)
            time.sleep(0.01)

    t = threading.Thread(target=balanca_envia, daemon=True)
    t.start()
    perdidos = [0]

    balanca_enviou = [True]

    def enviar(codigos, escala, registros=1):
        balanca_enviou[0] = escala is not None
        desde = ultimo()
        quadro_balanca[0] = escala
        for c in codigos:
            os.write(pl, c)
            if len(codigos) > 1:
                time.sleep(0.03)
        ok = esperar_registros(desde, registros, host)
        quadro_balanca[0] = None
        if not ok:
            perdidos[0] += 1

    def leitura(codigo):
        return b"\x02" + codigo + b"\r"

    def codigo(pre, produto=101010, pecas="12"):
        return f"{produto:09d}{pre}R10{pecas}%".encode("latin-1")

    def peso(kg=None):
        g = rng.randint(15000, 25000) if kg is None else kg
        return f"\x02S0{g:05d}\r".encode("latin-1")

    n = [1200]

    def nova():
        n[0] += 1
        return str(1010000000 + n[0])

    tipos = list(PESOS)
    for i in range(caixas):
        if i == MARCA_RSS:
            resultado["rss_inicio"] = rss_kb(host.pid)
        tipo = sortear(tipos)
        if tipo == "pré-etiqueta usada" and not livro.boas:
            tipo = "boa"
        if tipo in ("sem peso", "sem peso (balança muda)") and balanca_enviou[0]:
            # The scale's holder is cleared when a box starts, and the cycle then waits for the
            # code: a frame of the box before that arrives meanwhile is this box's weight, as a
            # scale sending all the time would have it. So a box without a weight follows a box
            # that was never weighed (an unknown pre-label, sent as a box of its own).
            livro.caixa("pré-etiqueta desconhecida", ("ERROR_0004", ""))
            enviar([leitura(codigo(str(1019000000 + rng.randint(1, 999999))))], None)
        if tipo == "boa":
            pre = nova()
            livro.caixa(tipo, (BOM, pre))
            enviar([leitura(codigo(pre))], peso())
        elif tipo == "peso padrão":
            pre = nova()
            livro.caixa(tipo, (BOM, pre))
            enviar([leitura(codigo(pre, 101030))], peso(rng.randint(10550, 10950)))
        elif tipo == "peso padrão fora":
            pre = nova()
            livro.caixa(tipo, ("ERROR_0015", pre))
            enviar([leitura(codigo(pre, 101030))], peso(rng.randint(12000, 13000)))
        elif tipo == "pré-etiqueta desconhecida":
            livro.caixa(tipo, ("ERROR_0004", ""))
            enviar([leitura(codigo(str(1019000000 + rng.randint(1, 999999))))], None)
        elif tipo == "pré-etiqueta usada":
            pre = rng.choice(livro.boas)
            livro.caixa(tipo, ("ERROR_0005", pre))
            enviar([leitura(codigo(pre))], peso())
        elif tipo in ("leve", "pesada", "sem peso", "peças abaixo", "peças acima", "sem ordem", "sem produto"):
            pre = nova()
            codigo_erro, c, p = {
                "leve": ("ERROR_0008", codigo(pre), peso(rng.randint(1000, 9000))),
                "pesada": ("ERROR_0009", codigo(pre), peso(rng.randint(40000, 60000))),
                # Garbage or a frame cut short on the scale: no weight.
                "sem peso": ("ERROR_0002", codigo(pre), rng.choice([b"\x02S01", b"\x00\xff\xfegarbage", b"\x02S000000\r"])),
                "peças abaixo": ("ERROR_0011", codigo(pre, pecas="00"), peso()),
                "peças acima": ("ERROR_0012", codigo(pre, pecas=str(rng.randint(41, 99))), peso()),
                "sem ordem": ("ERROR_0006", codigo(pre, 999999), peso()),
                "sem produto": ("ERROR_0001", codigo(pre, 0), peso()),
            }[tipo]
            livro.caixa(tipo, (codigo_erro, pre))
            enviar([leitura(c)], p)
        elif tipo == "sem peso (balança muda)":
            pre = nova()
            livro.caixa(tipo, ("ERROR_0002", pre))
            enviar([leitura(codigo(pre))], None)
        elif tipo == "pré-etiqueta zero":
            livro.caixa(tipo, ("ERROR_0001", "0"))
            enviar([leitura(codigo("0000000000"))], None)
        elif tipo == "linha inativa":
            pre = str(1050000000 + rng.randint(1, 1190))
            livro.caixa(tipo, ("ERROR_0014", pre))
            enviar([leitura(codigo(pre))], None)
        elif tipo == "amostra":
            pre = str(1010000000 + rng.randint(1191, 1200))
            livro.caixa(tipo, ("ERROR_0018", pre))
            enviar([leitura(codigo(pre))], peso())
        elif tipo == "código curto":
            c = codigo(nova())[:rng.randint(5, 24)]
            livro.caixa(tipo, ("ERROR_0019", ""))
            enviar([leitura(c)], None)
        elif tipo == "lixo":
            # Inside the reader's framing: a code of the wrong length.
            livro.caixa(tipo, ("ERROR_0019", ""))
            enviar([leitura(lixo_curto().encode("latin-1")[:24])], None)
        elif tipo == "lixo longo":
            # Outside the framing: the reader drops it, no record.
            livro.caixa(tipo)
            os.write(pl, bytes(rng.choice(b"ABCDEFxyz;.0123456789") for _ in range(rng.randint(1, 500))))
            time.sleep(0.05)
        elif tipo == "dividida":
            # The reader's framing puts the two pieces together: one good box.
            pre = nova()
            c = leitura(codigo(pre))
            k = rng.randint(1, len(c) - 1)
            livro.caixa(tipo, (BOM, pre))
            enviar([c[:k], c[k:]], peso())
        elif tipo == "fundidas":
            # Two codes in one write: each becomes a box of its own, weighed in its own window.
            a, b = nova(), nova()
            livro.caixa(tipo, (BOM, a), (BOM, b))
            enviar([leitura(codigo(a)) + leitura(codigo(b))], peso(), registros=2)
    resultado["rss_fim"] = rss_kb(host.pid)
    resultado["sem_resposta"] = perdidos[0]
    fim_balanca.set()
    t.join()
    os.close(pl)
    os.close(pb)
    resultado["socats"] = socats


def ligar_impressora():
    """The virtual printer on a port of the run's own: it answers the status request and keeps the
    labels without drawing them."""
    porta = porta_livre()
    pasta = os.path.join(trabalho, "etiquetas")
    os.makedirs(pasta, exist_ok=True)
    # Its output goes to a file: a pipe nobody reads would stop it once full.
    log = os.path.join(trabalho, "impressora.log")
    proc = subprocess.Popen([os.path.join(bindir, "impressora-virtual"), "--pasta", pasta, "--porta-tcp", str(porta),
                             "--sem-imagens"], stdout=open(log, "w"), stderr=subprocess.STDOUT)
    fim = time.monotonic() + 30
    while "ESCUTANDO" not in open(log).read():
        if time.monotonic() > fim or proc.poll() is not None:
            raise RuntimeError("a impressora virtual não iniciou")
        time.sleep(0.05)
    db.linhas(f"update korva_pcp.parametro_balanca set porta_impressora_1 = '127.0.0.1:{porta}'")
    return proc


LINHAS = {"torfresma": (3, torfresma), "aplipack": (2, aplipack), "serial": (1, serial)}


def conferir(nome, linha, livro, desde, ate):
    """Compares the ledger with the records the run left; returns (found, lost, extra, duplicated)."""
    achados = [tuple(r.split("|", 1)) for r in db.linhas(
        "select mensagem_erro || '|' || coalesce(id_pre_etiqueta::text, '') from korva_pcp.producao_automatica "
        f"where id_producao_automatica > {desde} and id_producao_automatica <= {ate} order by 1")]
    resto = collections.Counter((m if m == BOM else m[:10], p) for m, p in achados)
    faltam = collections.Counter()
    qualquer = 0
    for codigo, pre in livro.esperados:
        if codigo == QUALQUER:
            qualquer += 1
            continue
        chave = (codigo, pre)
        if resto[chave] > 0:
            resto[chave] -= 1
        else:
            faltam[chave] += 1
    # Garbage: any failure record left over.
    for chave in list(resto):
        while qualquer and resto[chave] > 0 and chave[0] != BOM:
            resto[chave] -= 1
            qualquer -= 1
    sobram = +resto
    # A box that left one record, another than the ledger's (a good box not weighed within a short
    # window, say): not lost, told apart.
    outro = 0
    for (codigo, pre), k in list(faltam.items()):
        if not pre:
            continue
        for chave in [c for c in sobram if c[1] == pre]:
            while k and sobram[chave] > 0:
                k -= 1
                faltam[(codigo, pre)] -= 1
                sobram[chave] -= 1
                outro += 1
                print(f"{nome}: {pre} esperado {codigo}, gravado {chave[0]}", file=sys.stderr)
    faltam, sobram = +faltam, +sobram
    perdidos = sum(faltam.values()) + qualquer
    # Twice: a pre-label registered twice, a box number or a lot given twice.
    duplicados = int(db.valor(
        "select count(*) from (select id_pre_etiqueta from korva_pcp.producao_automatica "
        f"where id_producao_automatica > {desde} and id_producao_automatica <= {ate} and id_lote_entrada is not null "
        "group by id_pre_etiqueta having count(*) > 1) d"))
    duplicados += int(db.valor(
        "select (select count(*) from korva_pcp.lote_entrada) - (select count(distinct numero_caixa) "
        "from korva_pcp.lote_entrada)"))
    duplicados += int(db.valor(
        "select count(*) - count(distinct id_lote_entrada) from korva_pcp.producao_automatica "
        "where id_lote_entrada is not null"))
    # Every registered box has its lot, and every lot its registration.
    lotes = int(db.valor(
        "select count(*) from korva_pcp.lote_entrada le join korva_pcp.producao_automatica pa using (id_lote_entrada) "
        f"where pa.id_producao_automatica > {desde} and pa.id_producao_automatica <= {ate}"))
    boas = sum(1 for m, _ in achados if m == BOM)
    if lotes != boas:
        print(f"{nome}: {boas} caixas registradas, {lotes} lotes", file=sys.stderr)
        perdidos += abs(boas - lotes)
    with open(os.path.join(trabalho, f"diferencas-{nome}.txt"), "w", encoding="utf-8") as f:
        for chave, k in faltam.items():
            f.write(f"faltou {k}× {chave}\n")
        for chave, k in sobram.items():
            f.write(f"sobrou {k}× {chave}\n")
    for chave, k in list(faltam.items())[:10]:
        print(f"{nome}: faltou {k}× {chave}", file=sys.stderr)
    for chave, k in list(sobram.items())[:10]:
        print(f"{nome}: sobrou {k}× {chave}", file=sys.stderr)
    return len(achados), perdidos, sum(sobram.values()), duplicados, outro


falhou = False
impressora = ligar_impressora()
tabela = []
tipos_por_linha = {}
for nome in linhas:
    linha, rodar = LINHAS[nome]
    # Each line draws its own sequence, whichever lines run before it.
    rng.seed(f"{semente}-{nome}")
    livro = Livro()
    resultado = {"rss_inicio": 0, "rss_fim": 0}
    desde = ultimo()
    t0 = time.monotonic()
    erro = None
    try:
        rodar(livro, resultado)
    except Exception as e:  # noqa: BLE001 - the run goes on to the next line and fails at the end
        erro = e
    parede = time.monotonic() - t0
    host = resultado.get("host")
    vivo = host is not None and host.poll() is None
    time.sleep(1)
    ate = ultimo()
    log = log_host(nome) if host is not None else ""
    # The reading thread stopped on an error of its own, or the host ended: a crash.
    parou = not vivo or "estado: Parado" in log
    if host is not None and vivo:
        host.terminate()
        try:
            host.wait(30)
        except subprocess.TimeoutExpired:
            host.kill()
            parou = True
    for s in resultado.get("socats", []):
        s.terminate()
    with open(os.path.join(trabalho, f"livro-{nome}.txt"), "w", encoding="utf-8") as f:
        for tipo, registros in livro.enviadas:
            f.write(f"{tipo}\t{registros}\n")
    achados, perdidos, sobras, duplicados, outro = conferir(nome, linha, livro, desde, ate)
    sem_resposta = resultado.get("sem_resposta", 0)
    respostas = resultado.get("respostas")
    if respostas is not None:
        boas = sum(1 for c, _ in livro.esperados if c == BOM)
        # Every record of the Torfresma line was answered (200 registered, 400 failed).
        if respostas["200"] + respostas["400"] != achados:
            print(f"{nome}: {respostas['200']} × 200 e {respostas['400']} × 400 para {achados} registros",
                  file=sys.stderr)
            sem_resposta += 1
    if erro is not None:
        print(f"{nome}: {erro!r}", file=sys.stderr)
    tabela.append((nome, sum(livro.por_tipo.values()), len(livro.esperados), achados, perdidos, sobras + duplicados,
                   outro, sem_resposta, resultado["rss_inicio"], resultado["rss_fim"], parede, "sim" if parou else "não"))
    tipos_por_linha[nome] = livro.por_tipo
    if perdidos or sobras or duplicados or parou or erro is not None or sem_resposta:
        falhou = True

impressora.terminate()
impressora.wait()
print()
print(f"{'tipo de caixa':28}" + "".join(f"{n:>11}" for n in tipos_por_linha))
for tipo in PESOS:
    if any(tipos_por_linha[n][tipo] for n in tipos_por_linha):
        print(f"{tipo:28}" + "".join(f"{tipos_por_linha[n][tipo]:>11}" for n in tipos_por_linha))
print()
print(f"{'linha':10} {'caixas':>7} {'esperados':>9} {'achados':>8} {'perdidos':>8} {'duplicados':>10} "
      f"{'outro desfecho':>14} {'sem resp.':>9} {'RSS 500 kB':>10} {'RSS fim kB':>10} {'tempo s':>8} {'parou':>6}")
for (nome, enviadas, esperados, achados, perdidos, duplicados, outro, sem_resposta, r0, r1, parede, parou) in tabela:
    print(f"{nome:10} {enviadas:7} {esperados:9} {achados:8} {perdidos:8} {duplicados:10} {outro:14} {sem_resposta:9} "
          f"{r0:10} {r1:10} {parede:8.1f} {parou:>6}")
sys.exit(1 if falhou else 0)
