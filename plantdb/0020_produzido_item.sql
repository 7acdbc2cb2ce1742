-- What each order item has produced: the weight and the number of its boxes with producao = 1.
-- A box's quantity check read them by adding up every box of the item, a cost that grew with the
-- item's day (about 3 ms at 10,000 boxes); the trigger below keeps them as the boxes change, so
-- the check reads one row. Boxes without an item are not counted, as the sum never counted them.
CREATE TABLE korva_pcp.item_tabela_pcp_produzido (
    id_item_tabela_pcp numeric(15) PRIMARY KEY,
    peso               numeric NOT NULL DEFAULT 0,
    caixas             bigint NOT NULL DEFAULT 0
);

-- Runs as korva_estacao, which may change only these totals: an operator inserts and deletes
-- boxes but cannot write a total of its choosing.
CREATE FUNCTION korva_pcp.lote_entrada_produzido() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.producao = 1 AND OLD.id_item_tabela_pcp IS NOT NULL THEN
        UPDATE korva_pcp.item_tabela_pcp_produzido t
           SET peso = t.peso - coalesce(OLD.peso, 0), caixas = t.caixas - 1
         WHERE t.id_item_tabela_pcp = OLD.id_item_tabela_pcp;
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') AND NEW.producao = 1 AND NEW.id_item_tabela_pcp IS NOT NULL THEN
        INSERT INTO korva_pcp.item_tabela_pcp_produzido AS t (id_item_tabela_pcp, peso, caixas)
        VALUES (NEW.id_item_tabela_pcp, coalesce(NEW.peso, 0), 1)
        ON CONFLICT (id_item_tabela_pcp)
        DO UPDATE SET peso = t.peso + excluded.peso, caixas = t.caixas + 1;
    END IF;
    RETURN NULL;
END
$$;

CREATE FUNCTION korva_pcp.lote_entrada_produzido_truncado() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM korva_pcp.item_tabela_pcp_produzido;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION korva_pcp.lote_entrada_produzido(), korva_pcp.lote_entrada_produzido_truncado() FROM PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON korva_pcp.item_tabela_pcp_produzido TO korva_estacao;
ALTER FUNCTION korva_pcp.lote_entrada_produzido() OWNER TO korva_estacao;
ALTER FUNCTION korva_pcp.lote_entrada_produzido_truncado() OWNER TO korva_estacao;

-- No box may be written between the totals' first reading and the trigger's start.
LOCK TABLE korva_pcp.lote_entrada IN SHARE ROW EXCLUSIVE MODE;

CREATE TRIGGER lote_entrada_produzido
    AFTER INSERT OR DELETE OR UPDATE OF id_item_tabela_pcp, producao, peso ON korva_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION korva_pcp.lote_entrada_produzido();
CREATE TRIGGER lote_entrada_produzido_truncado
    AFTER TRUNCATE ON korva_pcp.lote_entrada
    FOR EACH STATEMENT EXECUTE FUNCTION korva_pcp.lote_entrada_produzido_truncado();

INSERT INTO korva_pcp.item_tabela_pcp_produzido (id_item_tabela_pcp, peso, caixas)
SELECT l.id_item_tabela_pcp, coalesce(sum(l.peso), 0), count(*)
  FROM korva_pcp.lote_entrada l
 WHERE l.producao = 1 AND l.id_item_tabela_pcp IS NOT NULL
 GROUP BY l.id_item_tabela_pcp;
