-- The functions a box's statements call, made cheaper with the same results. Timed with pgbench
-- on the demo plant, one connection, 2026-12-16: the server clock 0.19-0.26 ms a call before, 0.11
-- ms after (select 1: 0.06 ms); the product's gross weight 0.48-0.51 ms, 0.11-0.13 ms after; an
-- insert into the key list 0.52 ms with the purge, 0.15-0.18 ms without it. A box's selects and
-- its layout stamp in a loop: 5.3 ms before, 4.5 ms after.

-- PL/pgSQL keeps one plan per statement of a function for the whole connection, made under the
-- search_path of the call that planned it, and plans it again when called under another one. The
-- server clock is called by the station's statements and by the layout's stamp, which runs under
-- a search_path of its own: its statements were analysed and planned again at nearly every call
-- (half the server's time in a loop of a box's statements, by perf). With its own search_path it
-- keeps one plan for every caller. It also looks for the connection's own offset only when some
-- connection has one: the connection's key costs a read of the server's statistics. A connection's
-- row still comes before its login's.
CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0)
    LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    deslocamento interval;
BEGIN
    IF EXISTS (SELECT 1 FROM korva.deslocamento_relogio d WHERE d.sessao IS NOT NULL) THEN
        deslocamento := (SELECT d.deslocamento FROM korva.deslocamento_relogio d
                          WHERE d.sessao = korva.chave_sessao());
    END IF;
    IF deslocamento IS NULL THEN
        deslocamento := (SELECT d.deslocamento FROM korva.deslocamento_relogio d
                          WHERE d.usuario = korva.usuario());
    END IF;
    RETURN (localtimestamp + coalesce(deslocamento, interval '0'))::timestamp(0);
END
$$;

-- An SQL function with a FROM is planned again in every statement that calls it; PL/pgSQL keeps
-- its plan while the connection lasts. The product's details call the gross weight twice a box;
-- the candidate orders call the order's state once per order under production control.
CREATE OR REPLACE FUNCTION korva_ven.peso_bruto_produto(
    p_sequencial_produto numeric, p_peso_liquido numeric, p_quantidade_pecas numeric,
    p_quantidade_volumes numeric, p_tara_adicional numeric) RETURNS numeric
    LANGUAGE plpgsql STABLE
AS $$
BEGIN
    RETURN (SELECT coalesce(p_peso_liquido, 0)
                   + coalesce(p_quantidade_volumes, 1) * coalesce(e.peso, 0)
                   + coalesce(p_quantidade_pecas, 0) * coalesce(e.peso_por_peca, 0)
                   + coalesce(p_tara_adicional, 0)
              FROM korva_ven.produto p
              LEFT JOIN korva_ven.embalagem e ON e.id_embalagem = p.id_embalagem
             WHERE p.sequencial_produto = p_sequencial_produto);
END
$$;

CREATE OR REPLACE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(p_id_tabela_pcp numeric)
    RETURNS text
    LANGUAGE plpgsql STABLE
AS $$
BEGIN
    RETURN (SELECT CASE
                       WHEN h.id_tabela_pcp IS NULL THEN 'Não Iniciada'
                       WHEN h.data_encerramento IS NOT NULL OR h.situacao = 'F' THEN 'Encerrada'
                       ELSE 'Iniciada'
                   END
              FROM korva_pcp.tabela_pcp t
              LEFT JOIN LATERAL (SELECT x.* FROM korva_pcp.historico_horas_tabela_pcp x
                                  WHERE x.id_tabela_pcp = t.id_tabela_pcp
                                  ORDER BY x.data_inicio DESC, x.id_historico_horas_tabela_pcp DESC
                                  LIMIT 1) h ON true
             WHERE t.id_tabela_pcp = p_id_tabela_pcp);
END
$$;

-- Rows of ended connections are purged at a connection's first insert into either of the two
-- per-connection tables, not at each one: a station fills its key list at every box. Every
-- connection that starts purges what those ended before it left, so what waits to be purged is the
-- few rows of the connections ended since the last one started. The mark is a setting of the
-- connection; one that sets it itself only skips its own purge. Owner, rights and search_path stay those of 0002.
CREATE OR REPLACE FUNCTION korva.purgar_sessoes_encerradas() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    ativas text[] := ARRAY(SELECT korva.sessoes_ativas());
BEGIN
    DELETE FROM korva.korva_session_linhas WHERE sessao <> ALL (ativas);
    DELETE FROM korva.clausula_in_linhas WHERE sessao <> ALL (ativas);
    PERFORM pg_catalog.set_config('korva.sessoes_purgadas', 'S', false);
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS purgar_sessoes ON korva.korva_session_linhas;
CREATE TRIGGER purgar_sessoes BEFORE INSERT ON korva.korva_session_linhas
    FOR EACH STATEMENT
    WHEN (pg_catalog.current_setting('korva.sessoes_purgadas', true) IS DISTINCT FROM 'S')
    EXECUTE FUNCTION korva.purgar_sessoes_encerradas();
DROP TRIGGER IF EXISTS purgar_sessoes ON korva.clausula_in_linhas;
CREATE TRIGGER purgar_sessoes BEFORE INSERT ON korva.clausula_in_linhas
    FOR EACH STATEMENT
    WHEN (pg_catalog.current_setting('korva.sessoes_purgadas', true) IS DISTINCT FROM 'S')
    EXECUTE FUNCTION korva.purgar_sessoes_encerradas();
