"""Driver of bench/falhas.sh: runs each fault against a live station and prints the table."""
import os
import socket
import statistics
import subprocess
import sys
import time

bindir, trabalho, rodadas = sys.argv[1], sys.argv[2], int(sys.argv[3])


def sql(texto):
    return subprocess.run(["psql", "-X", "-qAt", "-d", "korva", "-U", os.environ["KORVA_BENCH_ADMIN"], "-c", texto],
                          check=True,
                          capture_output=True, text=True).stdout.strip()


def porta_livre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def ultimo():
    return int(sql("select coalesce(max(id_producao_automatica), 0) from korva_pcp.producao_automatica"))


def esperar_registro(desde, pre, limite=60):
    fim = time.monotonic() + limite
    while time.monotonic() < fim:
        if sql(f"select count(*) from korva_pcp.producao_automatica where id_producao_automatica > {desde} "
               f"and id_pre_etiqueta = {pre} and mensagem_erro = 'Gerado Lote Entrada'") != "0":
            return time.monotonic()
        time.sleep(0.02)
    raise RuntimeError(f"pre-etiqueta {pre} não registrada")


def host(linha, nome):
    log = open(os.path.join(trabalho, f"host-{nome}.log"), "w")
    env = dict(os.environ, KORVA_INICIO_AUTOMATICO=str(linha))
    return subprocess.Popen([os.path.join(bindir, "host"), "--db", "dbname=korva", "--language", "1",
                             "--company", "1", "--non-modal"], stdout=log, stderr=subprocess.STDOUT, env=env)


class Impressora:
    def __init__(self, porta):
        self.porta, self.proc = porta, None
        os.makedirs(os.path.join(trabalho, "etiquetas"), exist_ok=True)

    def ligar(self, *modo):
        self.desligar()
        self.proc = subprocess.Popen([os.path.join(bindir, "impressora-virtual"), "--pasta",
                                      os.path.join(trabalho, "etiquetas"), "--porta-tcp", str(self.porta),
                                      "--sem-imagens", *modo], stdout=subprocess.PIPE, text=True)
        while "ESCUTANDO" not in self.proc.stdout.readline():
            pass

    def desligar(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None


class Peer:
    """The Torfresma peer: one connection, each frame answered."""

    def __init__(self, porta):
        fim = time.monotonic() + 60
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", porta))
                break
            except OSError:
                if time.monotonic() > fim:
                    raise
                time.sleep(0.1)
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.recebido = b""

    def enviar(self, dados):
        self.s.sendall(dados)

    def esperar(self, texto, limite=60):
        fim = time.monotonic() + limite
        self.s.settimeout(0.05)
        while texto not in self.recebido:
            if time.monotonic() > fim:
                raise RuntimeError(f"sem resposta {texto!r}")
            try:
                self.recebido += self.s.recv(65536)
            except socket.timeout:
                pass
        self.recebido = self.recebido[self.recebido.index(texto) + len(texto):]
        return time.monotonic()


def quadro(pre, peso=b"18500g"):
    return b"000101010" + str(pre).encode() + b"R1012%" + peso


resultados = {}


def medir(nome, segundos):
    resultados.setdefault(nome, []).append(segundos)


# Printer faults on the Torfresma line.
porta_imp = porta_livre()
sql(f"update korva_pcp.parametro_balanca set porta_impressora_1 = '127.0.0.1:{porta_imp}'")
porta_t = porta_livre()
sql(f"update korva_pcp.linha_producao set port_automatizacao = {porta_t} where id_linha_producao = 3")
imp = Impressora(porta_imp)
imp.ligar()
estacao = host(3, "torfresma")
peer = Peer(porta_t)
pre = 1030000000
pre += 1
peer.enviar(quadro(pre))
peer.esperar(b"200: ")
falhas = [("recusada", ["--recusar"]), ("derrubada ao conectar", ["--derrubar"]),
          ("derrubada no meio da etiqueta", ["--derrubar-apos", "63"]), ("parada (não lê)", ["--parada"])]
for _ in range(rodadas):
    for nome, modo in falhas:
        imp.ligar(*modo)
        pre += 1
        t0 = time.monotonic()
        peer.enviar(quadro(pre))
        peer.esperar(b"200: ")
        medir(f"impressora {nome}: caixa falha em", peer.esperar(b"400: ") - t0)
        imp.ligar()
        pre += 1
        t0 = time.monotonic()
        peer.enviar(quadro(pre))
        medir(f"impressora {nome}: recuperação", peer.esperar(b"200: ") - t0)

# Bad bytes on the Torfresma link: from the last bad byte to the next good box registered.
ruins = [("quadro de 200 kB", [b"9" * 200000]), ("quadro partido", [quadro(0, b"185"), b"00g"]),
         ("dois quadros num segmento", [quadro(1030000998) + quadro(1030000999)]),
         ("NULs e bytes > 127", [b"\0" * 9 + b"\xe9" * 22])]
for _ in range(rodadas):
    for nome, partes in ruins:
        for i, p in enumerate(partes):
            if i:
                time.sleep(0.7)
            peer.enviar(p)
        peer.esperar(b"400: ")
        # A long stream may still be arriving: the good frame must not join it.
        time.sleep(1.5)
        peer.recebido = b""
        pre += 1
        t0 = time.monotonic()
        peer.enviar(quadro(pre))
        medir(f"torfresma {nome}: recuperação", peer.esperar(b"200: ") - t0)
estacao.terminate()
estacao.wait()
imp.desligar()

# Aplipack: the station is the client of a server of ours.
srv = socket.socket()
srv.bind(("127.0.0.1", 0))
srv.listen(1)
sql(f"update korva_pcp.linha_producao set port_automatizacao = {srv.getsockname()[1]}, imprime_etiqueta_erro = 0 "
    "where id_linha_producao = 2")
estacao = host(2, "aplipack")
cli, _ = srv.accept()
cli.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
caixa = 2000100
for _ in range(rodadas):
    for nome, partes in [("mensagem de 200 kB", [b"X" * 200000]),
                         ("mensagem partida", [b"AP2000099;1010", b"10012;18.50"])]:
        for i, p in enumerate(partes):
            if i:
                time.sleep(0.7)
            cli.sendall(p)
        time.sleep(1.5)
        caixa += 1
        desde = ultimo()
        t0 = time.monotonic()
        cli.sendall(b"AP%d;101010012;18.50" % caixa)
        medir(f"aplipack {nome}: recuperação", esperar_registro(desde, caixa) - t0)
estacao.terminate()
estacao.wait()

# The database server restarts between two boxes (fast, then immediate stop): from the server
# accepting connections again to the next box answered.
servidor_pg = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support", "pg-servidor")
sql(f"update korva_pcp.linha_producao set port_automatizacao = {porta_t} where id_linha_producao = 3")
imp.ligar()
estacao = host(3, "banco")
peer = Peer(porta_t)
pre += 1
peer.enviar(quadro(pre))
peer.esperar(b"200: ")
for _ in range(rodadas):
    for modo in ("fast", "immediate"):
        subprocess.run([servidor_pg, "parar", modo], check=True)
        subprocess.run([servidor_pg, "iniciar"], check=True)
        pre += 1
        t0 = time.monotonic()
        peer.enviar(quadro(pre))
        medir(f"banco reiniciado ({modo}) entre caixas: próxima caixa", peer.esperar(b"200: ") - t0)
estacao.terminate()
estacao.wait()
imp.desligar()

# The Aplipack server restarts: from it listening again to the next box registered (the station
# notices the drop at once and tries again every KORVA_RECONEXAO_MS, 5 s by default).
porta_a = srv.getsockname()[1]


def escutar(porta):
    """The Aplipack server listening again on its port."""
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", porta))
    s.listen(1)
    return s


cli.close()
srv.close()
estacao = host(2, "aplipack-reinicio")
for _ in range(rodadas):
    srv = escutar(porta_a)
    cli, _ = srv.accept()
    caixa += 1
    desde = ultimo()
    cli.sendall(b"AP%d;101010012;18.50" % caixa)
    esperar_registro(desde, caixa)
    cli.close()
    srv.close()
    time.sleep(1)
    srv = escutar(porta_a)
    t0 = time.monotonic()
    cli, _ = srv.accept()
    cli.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    caixa += 1
    desde = ultimo()
    time.sleep(0.7)  # the successor's connection check
    cli.sendall(b"AP%d;101010012;18.50" % caixa)
    medir("aplipack servidor reiniciado: próxima caixa", esperar_registro(desde, caixa) - t0)
    cli.close()
    srv.close()
estacao.terminate()
estacao.wait()

# The serial reader and scale on pseudo-terminals, then the network scale.
leitor, balanca = os.path.join(trabalho, "leitor"), os.path.join(trabalho, "balanca")
socats = [subprocess.Popen(["socat", f"pty,raw,echo=0,link={c}", f"pty,raw,echo=0,link={c}-sim"])
          for c in (leitor, balanca)]
while not (os.path.exists(leitor + "-sim") and os.path.exists(balanca + "-sim")):
    time.sleep(0.02)
os.makedirs(os.path.join(trabalho, "lbl"), exist_ok=True)
os.environ["KORVA_PASTA_ETIQUETAS"] = os.path.join(trabalho, "lbl")
sql(f"update korva_pcp.parametro_balanca set porta_leitor = '{leitor}', "
    f"porta_impressora_1 = '{trabalho}/lbl/etiquetas.zpl'; "
    f"update korva_pcp.parametro_balanca_item set porta = '{balanca}' where comunicacao = 'S'; "
    "update korva_pcp.linha_producao set imprime_etiqueta_erro = 0")
pl = os.open(leitor + "-sim", os.O_WRONLY | os.O_NOCTTY)
pb = os.open(balanca + "-sim", os.O_WRONLY | os.O_NOCTTY)


def caixa_serial(n, escala, porta_escala=None):
    os.write(pl, b"\x02000101010" + str(1010000000 + n).encode() + b"R1012%\r")
    for _ in range(8):
        time.sleep(0.1)
        if porta_escala is None:
            os.write(pb, escala)
        else:
            porta_escala.sendall(escala)


estacao = host(1, "serial")
time.sleep(3)
n = 100
for _ in range(rodadas):
    for nome, acao in [("código curto no leitor", lambda: os.write(pl, b"\x020001010101\r")),
                       ("lixo na balança serial", lambda: caixa_serial(n + 500, b"\x00\xff\xfegarbage"))]:
        acao()
        time.sleep(1.5)
        n += 1
        desde = ultimo()
        t0 = time.monotonic()
        caixa_serial(n, b"\x02S018500\r")
        medir(f"serial {nome}: recuperação", esperar_registro(desde, 1010000000 + n) - t0)
# The reader is unplugged and plugged back (the same device path): from it being back to the next
# box registered.
for _ in range(rodadas):
    socats[0].terminate()
    socats[0].wait()
    os.close(pl)
    time.sleep(1)
    socats[0] = subprocess.Popen(["socat", f"pty,raw,echo=0,link={leitor}", f"pty,raw,echo=0,link={leitor}-sim"])
    t0 = time.monotonic()
    while not os.path.exists(leitor + "-sim"):
        time.sleep(0.02)
    pl = os.open(leitor + "-sim", os.O_WRONLY | os.O_NOCTTY)
    n += 1
    desde = ultimo()
    fim = time.monotonic() + 60
    registrada = None
    # Until the station has the reader again the codes go nowhere: send again every second.
    while registrada is None and time.monotonic() < fim:
        caixa_serial(n, b"\x02S018500\r")
        try:
            registrada = esperar_registro(desde, 1010000000 + n, limite=1)
        except RuntimeError:
            pass
    if registrada is None:
        raise RuntimeError("o leitor religado não voltou")
    medir("leitor serial desligado e religado: próxima caixa", registrada - t0)
estacao.terminate()
estacao.wait()

for s in socats:
    s.terminate()

print(f"{'falha':60} {'mediana (s)':>12} {'máx (s)':>9}")
for nome, tempos in resultados.items():
    print(f"{nome:60} {statistics.median(tempos):12.3f} {max(tempos):9.3f}")
