-- Sequences of the production records, boxes and lots; export layouts marked as used.

CREATE SEQUENCE IF NOT EXISTS korva_pcp.sq_producao_automatica;
CREATE SEQUENCE IF NOT EXISTS korva_pcp.sq_numero_caixa;
CREATE SEQUENCE IF NOT EXISTS korva_pcp.sq_lote_entrada;
CREATE SEQUENCE IF NOT EXISTS korva_pcp.sq_lote_entrada_lote_abate;
CREATE SEQUENCE IF NOT EXISTS korva_pcp.sq_lote_separacao;

CREATE TABLE IF NOT EXISTS korva_ven.layout_exp (
    id_layout_exp   numeric(10) PRIMARY KEY,
    descricao       varchar(100) NOT NULL,
    data_utilizacao timestamp
);

-- KORVA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO: the layout was printed now. The operator may not
-- change layouts, so the stamp runs as korva_estacao, which may change only this column.
CREATE OR REPLACE FUNCTION korva_ven.pkg_layout_exp_setar_data_utilizacao(p_id_layout_exp numeric) RETURNS void
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    UPDATE korva_ven.layout_exp SET data_utilizacao = korva.sysdate() WHERE id_layout_exp = p_id_layout_exp
$$;

GRANT SELECT (id_layout_exp), UPDATE (data_utilizacao) ON korva_ven.layout_exp TO korva_estacao;
ALTER FUNCTION korva_ven.pkg_layout_exp_setar_data_utilizacao(numeric) OWNER TO korva_estacao;
REVOKE ALL ON FUNCTION korva_ven.pkg_layout_exp_setar_data_utilizacao(numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION korva_ven.pkg_layout_exp_setar_data_utilizacao(numeric) TO korva_user, korva_admin;
