-- A box the station registered is written in one transaction with everything it changes; its
-- label is printed and the line answered only after that commit, so the station keeps per box
-- whether the printer confirmed the label and whether the line was answered. A station that
-- stopped between the commit and either of them finds the box here at its next start, or when the
-- line sends the box again.
CREATE TABLE korva_pcp.caixa_registrada (
    id_producao_automatica numeric(15) PRIMARY KEY,   -- its record "Gerado Lote Entrada"
    id_lote_entrada        numeric(15) NOT NULL,
    id_pre_etiqueta        numeric(15),
    numero_caixa           varchar(30),
    nome_terminal          varchar(60),
    id_linha_estacao       numeric(10),               -- the line the station was running
    data_criacao           timestamp(0) NOT NULL DEFAULT korva.sysdate(),
    etiqueta_confirmada    timestamp(0),              -- the printer took the label and reported no fault
    resposta_enviada       timestamp(0),              -- the line's answer went out (lines that take none: with the label)
    falha_registrada       timestamp(0),              -- the box is shown as failed (ERROR_9992)
    pedido_etiqueta        bytea                      -- the label request, kept until the label is done
);
CREATE INDEX caixa_registrada_pre_etiqueta ON korva_pcp.caixa_registrada (id_pre_etiqueta);
CREATE INDEX caixa_registrada_pendente ON korva_pcp.caixa_registrada (nome_terminal, id_linha_estacao)
    WHERE etiqueta_confirmada IS NULL AND falha_registrada IS NULL;

GRANT INSERT, UPDATE (etiqueta_confirmada, resposta_enviada, falha_registrada, pedido_etiqueta)
    ON korva_pcp.caixa_registrada TO korva_user;

-- The station's first statement for a box: the pre-label, its line and whether it was already used,
-- with the box registered for it and the server's clock. The pre-label's row stays locked until
-- the box's transaction ends, so that a second station reading the same pre-label waits and then
-- finds it used. PL/pgSQL reads the rest after the lock, with what the other station committed.
CREATE FUNCTION korva_pcp.pre_etiqueta_da_caixa(p_id_pre_etiqueta numeric)
    RETURNS TABLE (usada boolean, linha_existe numeric, id_linha_producao numeric, amostra varchar,
                   data_coleta_amostra timestamp(0), codigo_empresa numeric, agora_servidor timestamp(0),
                   id_registro numeric, numero_caixa varchar, etiqueta_confirmada boolean,
                   resposta_enviada boolean, pedido_etiqueta bytea, lote_registro numeric,
                   data_registro date, ordem_registro numeric)
    LANGUAGE plpgsql VOLATILE
    -- A station that hangs with the pre-label in hand does not hang the other one with it.
    SET lock_timeout = '10s'
AS $$
BEGIN
    PERFORM 1 FROM korva_pcp.pre_etiqueta pe WHERE pe.id_pre_etiqueta = p_id_pre_etiqueta FOR UPDATE;
    RETURN QUERY
    SELECT EXISTS (SELECT 1 FROM korva_pcp.producao_automatica pa
                    WHERE pa.id_pre_etiqueta = p_id_pre_etiqueta AND pa.id_lote_entrada IS NOT NULL),
           l.id_linha_producao, pe.id_linha_producao, pe.amostra, pe.data_coleta_amostra, l.codigo_empresa,
           korva.sysdate(), c.id_producao_automatica, c.numero_caixa, c.etiqueta_confirmada IS NOT NULL,
           c.resposta_enviada IS NOT NULL, c.pedido_etiqueta, c.id_lote_entrada, c.data_producao, c.id_tabela_pcp
      FROM (SELECT 1) um
      LEFT JOIN korva_pcp.pre_etiqueta pe ON pe.id_pre_etiqueta = p_id_pre_etiqueta
      LEFT JOIN korva_pcp.linha_producao l ON l.id_linha_producao = pe.id_linha_producao
      LEFT JOIN LATERAL (SELECT c.*, pa.data_producao, pa.id_tabela_pcp
                           FROM korva_pcp.caixa_registrada c
                           JOIN korva_pcp.producao_automatica pa ON pa.id_producao_automatica = c.id_producao_automatica
                          WHERE c.id_pre_etiqueta = p_id_pre_etiqueta
                          ORDER BY c.id_producao_automatica DESC
                          LIMIT 1) c ON true;
END
$$;

-- Separation lots of one production day are changed by one station at a time, until its box's
-- transaction ends: the day's next lot sequence and a lot's next box sequence are read and written
-- by the same station.
CREATE FUNCTION korva_pcp.bloquear_lotes_separacao(p_data date) RETURNS boolean
    LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    -- 24101: the separation lots' key space among the plant's advisory locks.
    PERFORM pg_advisory_xact_lock(24101, p_data - date '2000-01-01');
    RETURN true;
END
$$;
