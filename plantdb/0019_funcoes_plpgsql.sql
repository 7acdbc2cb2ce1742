-- Functions that every box calls, made PL/pgSQL with the same results. An SQL function that
-- cannot be inlined (a subquery, a FROM, an UPDATE) is planned again in every statement that calls
-- it; PL/pgSQL keeps its plans while the connection lasts. A box's statements call the server
-- clock several times (the pre-label check, the records' creation dates, the layout's stamp) and
-- the candidate orders call the other two once per order.

CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0)
    LANGUAGE plpgsql STABLE
AS $$
BEGIN
    RETURN (localtimestamp
            + coalesce((SELECT d.deslocamento FROM korva.deslocamento_relogio d
                         WHERE d.sessao = korva.chave_sessao() OR d.usuario = korva.usuario()
                         ORDER BY d.sessao IS NULL
                         LIMIT 1),
                       interval '0'))
           ::timestamp(0);
END
$$;

-- Owner, rights and search_path stay those of 0004.
CREATE OR REPLACE FUNCTION korva_ven.pkg_layout_exp_setar_data_utilizacao(p_id_layout_exp numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    UPDATE korva_ven.layout_exp SET data_utilizacao = korva.sysdate() WHERE id_layout_exp = p_id_layout_exp;
END
$$;

CREATE OR REPLACE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp_situacao_historico(p_id_tabela_pcp numeric)
    RETURNS text
    LANGUAGE plpgsql STABLE
AS $$
BEGIN
    RETURN (SELECT x.situacao FROM korva_pcp.historico_horas_tabela_pcp x
             WHERE x.id_tabela_pcp = p_id_tabela_pcp
             ORDER BY x.data_inicio DESC, x.id_historico_horas_tabela_pcp DESC
             LIMIT 1);
END
$$;

-- The server's time is read once per call (it was read up to four times).
CREATE OR REPLACE FUNCTION korva_pcp.pkg_linha_producao_visualizaopturno(
    p_id_tabela_pcp numeric, p_id_linha_producao numeric, p_tipo text) RETURNS numeric
    LANGUAGE plpgsql STABLE
AS $$
DECLARE
    agora time := korva.sysdate()::time;
BEGIN
    RETURN (SELECT CASE
                       WHEN t.hora_inicio_turno IS NULL OR t.hora_fim_turno IS NULL THEN NULL
                       WHEN t.hora_inicio_turno <= t.hora_fim_turno THEN
                           CASE WHEN agora >= t.hora_inicio_turno AND agora < t.hora_fim_turno THEN 1 ELSE 0 END
                       ELSE
                           CASE WHEN agora >= t.hora_inicio_turno OR agora < t.hora_fim_turno THEN 1 ELSE 0 END
                   END::numeric
              FROM korva_pcp.tabela_pcp t
             WHERE t.id_tabela_pcp = p_id_tabela_pcp
               AND coalesce(p_tipo, 'I') IN ('I', 'F')
               AND (t.id_linha_producao IS NULL OR t.id_linha_producao = p_id_linha_producao));
END
$$;
