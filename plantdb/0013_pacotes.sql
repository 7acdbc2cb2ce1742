-- The server packages that the station calls, one function per package entry (naming rule in README.md).

-- KORVA.PKG_ERRO.MENSAGEM_ERRO: the operator's wording of a raw server error. The plant may word
-- its own constraints in KORVA.MENSAGEM_RESTRICAO; known kinds of violation get a Portuguese
-- sentence; anything else is the message without the driver's prefixes, first line only.
CREATE TABLE IF NOT EXISTS korva.mensagem_restricao (
    restricao varchar(128) PRIMARY KEY,
    mensagem  varchar(4000) NOT NULL
);

CREATE OR REPLACE FUNCTION korva.pkg_erro_mensagem_erro(p_mensagem text) RETURNS text
    LANGUAGE plpgsql STABLE
AS $$
DECLARE
    m text := coalesce(p_mensagem, '');
    antes text;
    g text[];
    propria text;
BEGIN
    m := split_part(btrim(m, E' \t\r\n'), E'\n', 1);
    LOOP
        antes := m;
        m := regexp_replace(m, '^\s*(ERROR|ERRO|FATAL|PANIC|WARNING)\s*:\s*', '', 'i');
        m := regexp_replace(m, '^\s*ORA-\d{5}\s*:\s*', '');
        m := regexp_replace(m, '^\s*SQLSTATE\s*\[?\w+\]?\s*:?\s*', '', 'i');
        EXIT WHEN m = antes;
    END LOOP;
    m := btrim(m);

    g := regexp_match(m, 'violates (?:unique|foreign key|check|not-null|exclusion) constraint "([^"]+)"');
    IF g IS NOT NULL THEN
        SELECT r.mensagem INTO propria FROM korva.mensagem_restricao r WHERE lower(r.restricao) = lower(g[1]);
        IF propria IS NOT NULL THEN
            RETURN propria;
        END IF;
    END IF;

    g := regexp_match(m, '^duplicate key value violates unique constraint "([^"]+)"');
    IF g IS NOT NULL THEN
        RETURN format('Registro já cadastrado: a chave informada já existe (%s).', g[1]);
    END IF;
    g := regexp_match(m, '^insert or update on table "([^"]+)" violates foreign key constraint "([^"]+)"');
    IF g IS NOT NULL THEN
        RETURN format('O registro relacionado não existe no cadastro (%s).', g[2]);
    END IF;
    g := regexp_match(m, '^update or delete on table "([^"]+)" violates foreign key constraint "([^"]+)" on table "([^"]+)"');
    IF g IS NOT NULL THEN
        RETURN format('O registro não pode ser excluído ou alterado: existem registros dependentes em %s.', g[3]);
    END IF;
    g := regexp_match(m, '^null value in column "([^"]+)"');
    IF g IS NOT NULL THEN
        RETURN format('O campo %s é obrigatório.', upper(g[1]));
    END IF;
    g := regexp_match(m, 'violates check constraint "([^"]+)"');
    IF g IS NOT NULL THEN
        RETURN format('Valor não permitido pela regra %s.', g[1]);
    END IF;
    g := regexp_match(m, '^value too long for type character varying\((\d+)\)');
    IF g IS NOT NULL THEN
        RETURN format('Texto maior que o permitido para o campo (%s caracteres).', g[1]);
    END IF;
    IF m ~ '^numeric field overflow' THEN
        RETURN 'Número maior que o permitido para o campo.';
    END IF;
    RETURN m;
END
$$;

-- KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP: the state of an order on the production control,
-- from its latest hours row. SITUACAO_TABELA_PCP: 'Não Iniciada' without rows, 'Encerrada' when
-- the latest row is closed or finished, otherwise 'Iniciada'; null for an unknown order.
-- SITUACAO_HISTORICO: the latest row's situacao ('A' running, 'S' standing by, 'F' finished).
CREATE OR REPLACE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(p_id_tabela_pcp numeric)
    RETURNS text
    LANGUAGE sql STABLE
AS $$
    SELECT CASE
               WHEN h.id_tabela_pcp IS NULL THEN 'Não Iniciada'
               WHEN h.data_encerramento IS NOT NULL OR h.situacao = 'F' THEN 'Encerrada'
               ELSE 'Iniciada'
           END
      FROM korva_pcp.tabela_pcp t
      LEFT JOIN LATERAL (SELECT x.* FROM korva_pcp.historico_horas_tabela_pcp x
                          WHERE x.id_tabela_pcp = t.id_tabela_pcp
                          ORDER BY x.data_inicio DESC, x.id_historico_horas_tabela_pcp DESC
                          LIMIT 1) h ON true
     WHERE t.id_tabela_pcp = p_id_tabela_pcp
$$;

CREATE OR REPLACE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp_situacao_historico(p_id_tabela_pcp numeric)
    RETURNS text
    LANGUAGE sql STABLE
AS $$
    SELECT x.situacao FROM korva_pcp.historico_horas_tabela_pcp x
     WHERE x.id_tabela_pcp = p_id_tabela_pcp
     ORDER BY x.data_inicio DESC, x.id_historico_horas_tabela_pcp DESC
     LIMIT 1
$$;

-- KORVA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO: 1 when the order's shift covers the server's
-- current time on the line, 0 when it does not, null when the order has no shift (every shift)
-- or is not on that line. A shift may cross midnight. p_tipo 'I' compares the shift's start.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_linha_producao_visualizaopturno(
    p_id_tabela_pcp numeric, p_id_linha_producao numeric, p_tipo text) RETURNS numeric
    LANGUAGE sql STABLE
AS $$
    SELECT CASE
               WHEN t.hora_inicio_turno IS NULL OR t.hora_fim_turno IS NULL THEN NULL
               WHEN t.hora_inicio_turno <= t.hora_fim_turno THEN
                   CASE WHEN korva.sysdate()::time >= t.hora_inicio_turno
                             AND korva.sysdate()::time < t.hora_fim_turno THEN 1 ELSE 0 END
               ELSE
                   CASE WHEN korva.sysdate()::time >= t.hora_inicio_turno
                             OR korva.sysdate()::time < t.hora_fim_turno THEN 1 ELSE 0 END
           END::numeric
      FROM korva_pcp.tabela_pcp t
     WHERE t.id_tabela_pcp = p_id_tabela_pcp
       AND coalesce(p_tipo, 'I') IN ('I', 'F')
       AND (t.id_linha_producao IS NULL OR t.id_linha_producao = p_id_linha_producao)
$$;

-- KORVA_VEN.PESO_BRUTO_PRODUTO: the gross weight of a box of the product: net weight + the
-- box's packaging per volume + the inner wrapping per piece + an extra tare. With a net weight
-- of 0 it is the box's total tare.
CREATE OR REPLACE FUNCTION korva_ven.peso_bruto_produto(
    p_sequencial_produto numeric, p_peso_liquido numeric, p_quantidade_pecas numeric,
    p_quantidade_volumes numeric, p_tara_adicional numeric) RETURNS numeric
    LANGUAGE sql STABLE
AS $$
    SELECT coalesce(p_peso_liquido, 0)
           + coalesce(p_quantidade_volumes, 1) * coalesce(e.peso, 0)
           + coalesce(p_quantidade_pecas, 0) * coalesce(e.peso_por_peca, 0)
           + coalesce(p_tara_adicional, 0)
      FROM korva_ven.produto p
      LEFT JOIN korva_ven.embalagem e ON e.id_embalagem = p.id_embalagem
     WHERE p.sequencial_produto = p_sequencial_produto
$$;

-- KORVA_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE: the printed code of a separation lot from the
-- destination's pattern: DD, MM, AAAA, AA for the lot date, a run of P for the product code and a
-- run of S for the lot sequence (both left-padded with zeros to the run's length). Without a
-- pattern: DDMMAA-SSS.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_lote_separacao_etiqueta_lote(
    p_data_lote date, p_codigo_produto numeric, p_sequencia_lote numeric, p_formatacao text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    r text := coalesce(nullif(btrim(p_formatacao), ''), 'DDMMAA-SSS');
    run text;
BEGIN
    r := replace(r, 'AAAA', to_char(p_data_lote, 'YYYY'));
    r := replace(r, 'AA', to_char(p_data_lote, 'YY'));
    r := replace(r, 'DD', to_char(p_data_lote, 'DD'));
    r := replace(r, 'MM', to_char(p_data_lote, 'MM'));
    FOR run IN SELECT m[1] FROM regexp_matches(r, '(P+)', 'g') AS m ORDER BY length(m[1]) DESC LOOP
        r := replace(r, run, lpad(coalesce(p_codigo_produto, 0)::bigint::text, length(run), '0'));
    END LOOP;
    FOR run IN SELECT m[1] FROM regexp_matches(r, '(S+)', 'g') AS m ORDER BY length(m[1]) DESC LOOP
        r := replace(r, run, lpad(coalesce(p_sequencia_lote, 0)::bigint::text, length(run), '0'));
    END LOOP;
    RETURN r;
END
$$;

-- KORVA_PCP.PKG_LOTE_ENTRADA: an entry lot may be deleted only while the package variables
-- v_cancelando_impressao (1) and v_motivo_nao_impressao (the reason) say that its label was not
-- printed; the deletion is logged with the reason.
CREATE OR REPLACE FUNCTION korva_pcp.lote_entrada_antes_excluir() RETURNS trigger
    LANGUAGE plpgsql
AS $$
BEGIN
    IF coalesce(nullif(current_setting('pkg_lote_entrada.v_cancelando_impressao', true), ''), '0') <> '1' THEN
        RAISE EXCEPTION 'Lote de entrada % não pode ser excluído: somente o lote de uma etiqueta não impressa pode ser excluído.',
            OLD.id_lote_entrada USING ERRCODE = 'P0001';
    END IF;
    INSERT INTO korva_pcp.lote_entrada_cancelado (id_lote_entrada, numero_caixa, motivo)
    VALUES (OLD.id_lote_entrada, OLD.numero_caixa,
            nullif(current_setting('pkg_lote_entrada.v_motivo_nao_impressao', true), ''));
    RETURN OLD;
END
$$;

DROP TRIGGER IF EXISTS lote_entrada_antes_excluir ON korva_pcp.lote_entrada;
CREATE TRIGGER lote_entrada_antes_excluir BEFORE DELETE ON korva_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION korva_pcp.lote_entrada_antes_excluir();

-- KORVA_PCP.PKG_CONTA_CORRENTE_LOTE.INCLUIR: one movement of a lot's stock account
-- (p_entrada_saida 'E' entry, 'S' exit).
CREATE OR REPLACE FUNCTION korva_pcp.pkg_conta_corrente_lote_incluir(
    p_id_lote_entrada numeric, p_id_nota_fiscal numeric, p_id_item_nota_fiscal numeric, p_id_pedido numeric,
    p_id_romaneio numeric, p_id_transferencia numeric, p_sequencial_produto numeric,
    p_codigo_almoxarifado numeric, p_numero_caixa text, p_data_movimento date, p_peso numeric,
    p_id_lote_origem numeric, p_tipo_movimento numeric, p_especie_movimento text, p_observacao text,
    p_entrada_saida text, p_quantidade numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    IF p_entrada_saida IS NULL OR p_entrada_saida NOT IN ('E', 'S') THEN
        RAISE EXCEPTION 'Movimento de conta corrente do lote % deve ser de entrada (E) ou saída (S).', p_id_lote_entrada;
    END IF;
    INSERT INTO korva_pcp.conta_corrente_lote (
        id_lote_entrada, id_nota_fiscal, id_item_nota_fiscal, id_pedido, id_romaneio, id_transferencia,
        sequencial_produto, codigo_almoxarifado, numero_caixa, data_movimento, peso, id_lote_origem,
        tipo_movimento, especie_movimento, observacao, entrada_saida, quantidade, data_criacao)
    VALUES (
        p_id_lote_entrada, p_id_nota_fiscal, p_id_item_nota_fiscal, p_id_pedido, p_id_romaneio, p_id_transferencia,
        p_sequencial_produto, p_codigo_almoxarifado, p_numero_caixa, p_data_movimento, p_peso, p_id_lote_origem,
        p_tipo_movimento, p_especie_movimento, p_observacao, p_entrada_saida, p_quantidade, korva.sysdate());
END
$$;

-- KORVA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA: stores the port on which a
-- scale was found. The operator may not change scale settings, so the store runs as korva_estacao,
-- which may change only this column.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(
    p_id_parametro_balanca_item numeric, p_porta text) RETURNS void
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    UPDATE korva_pcp.parametro_balanca_item SET porta = p_porta
     WHERE id_parametro_balanca_item = p_id_parametro_balanca_item
$$;

GRANT SELECT (id_parametro_balanca_item), UPDATE (porta) ON korva_pcp.parametro_balanca_item TO korva_estacao;
ALTER FUNCTION korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(numeric, text) OWNER TO korva_estacao;
REVOKE ALL ON FUNCTION korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(numeric, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca(numeric, text)
    TO korva_user, korva_admin;

-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: the accounting integration stages the inconsistencies of
-- an operation for its session (REGISTRAR); GRAVA_INCONSISTENCIA records the session's staged rows
-- for display; ZERA_INCONSISTENCIA drops them.
CREATE OR REPLACE FUNCTION korva_fis.pkg_inconsistencia_contabil_registrar(
    p_codigo_empresa numeric, p_data date, p_chave numeric, p_especie text, p_documento text,
    p_descricao_erro text) RETURNS void
    LANGUAGE sql
AS $$
    INSERT INTO korva_fis.inconsistencia_pendente (codigo_empresa, data, chave, especie, documento, descricao_erro)
    VALUES (p_codigo_empresa, p_data, p_chave, p_especie, p_documento, p_descricao_erro)
$$;

CREATE OR REPLACE FUNCTION korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia() RETURNS void
    LANGUAGE sql
AS $$
    INSERT INTO korva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM korva_fis.inconsistencia_pendente
$$;

CREATE OR REPLACE FUNCTION korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia() RETURNS void
    LANGUAGE sql
AS $$
    DELETE FROM korva_fis.inconsistencia_pendente
$$;

-- What the operator writes: the station's and the label job's records of the production run. Every
-- other table is read-only for it (settings, layouts, lines and scales are korva_admin's), and it
-- draws sequence numbers without being able to reset them.
GRANT INSERT ON korva_pcp.producao_automatica TO korva_user;
-- Boxes: the station inserts them; the label job deletes a box whose label was not printed (the
-- trigger logs it) and restores the box a reprocessing replaced.
GRANT INSERT, DELETE, UPDATE (reprocessamento, cancelado) ON korva_pcp.lote_entrada TO korva_user;
GRANT INSERT ON korva_pcp.lote_entrada_cancelado TO korva_user;
GRANT DELETE ON korva_pcp.conta_corrente_lote TO korva_user;
GRANT UPDATE (id_lote_entrada) ON korva_pcp.item_prateleira TO korva_user;
-- The station closes an order item whose planned quantity was reached.
GRANT UPDATE (situacao) ON korva_pcp.item_tabela_pcp TO korva_user;
-- The error dialog records the session's accounting inconsistencies and clears them.
GRANT INSERT, DELETE ON korva_fis.inconsistencia_contabilizacao TO korva_user;
GRANT USAGE ON SEQUENCE korva_pcp.sq_producao_automatica, korva_pcp.sq_numero_caixa, korva_pcp.sq_lote_entrada,
    korva_pcp.sq_lote_entrada_lote_abate, korva_pcp.sq_lote_separacao TO korva_user;
