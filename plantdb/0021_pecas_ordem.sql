-- The pieces boxed for each order, product and order item. The piece check of a traced order item
-- (the cycle's and the label job's, korva_pcp.quantidade_pc_restante) added up the pieces of every
-- box of the order three times over, a cost that grew with the order's day (15–20 ms a box at
-- 10,000 boxes of one order); the trigger below keeps the sums as the boxes change, so the checks
-- read one row per product and item of the order. Boxes without an order or a product were never
-- counted by the check and are not kept.
CREATE TABLE korva_pcp.ordem_pecas_produzidas (
    id_tabela_pcp      numeric(15) NOT NULL,
    sequencial_produto numeric(15) NOT NULL,
    -- -1 for the boxes without an order item.
    id_item_tabela_pcp numeric(15) NOT NULL,
    quantidade         numeric NOT NULL DEFAULT 0,
    -- Boxes with a quantity: without any, the sum is null, as a sum over the boxes would be.
    com_quantidade     bigint NOT NULL DEFAULT 0,
    caixas             bigint NOT NULL DEFAULT 0,
    PRIMARY KEY (id_tabela_pcp, sequencial_produto, id_item_tabela_pcp)
);

-- The sums read as the boxes were: a box's order, product, item and pieces.
CREATE VIEW korva_pcp.ordem_pecas AS
    SELECT id_tabela_pcp, sequencial_produto, nullif(id_item_tabela_pcp, -1) AS id_item_tabela_pcp,
           CASE WHEN com_quantidade > 0 THEN quantidade END AS quantidade
      FROM korva_pcp.ordem_pecas_produzidas
     WHERE caixas > 0;

-- Runs as korva_estacao, which may change only these sums: an operator inserts and deletes boxes
-- but cannot write a sum of its choosing.
CREATE FUNCTION korva_pcp.lote_entrada_pecas() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.id_tabela_pcp IS NOT NULL AND OLD.sequencial_produto IS NOT NULL THEN
        UPDATE korva_pcp.ordem_pecas_produzidas t
           SET quantidade = t.quantidade - coalesce(OLD.quantidade, 0),
               com_quantidade = t.com_quantidade - CASE WHEN OLD.quantidade IS NULL THEN 0 ELSE 1 END,
               caixas = t.caixas - 1
         WHERE t.id_tabela_pcp = OLD.id_tabela_pcp
           AND t.sequencial_produto = OLD.sequencial_produto
           AND t.id_item_tabela_pcp = coalesce(OLD.id_item_tabela_pcp, -1);
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') AND NEW.id_tabela_pcp IS NOT NULL AND NEW.sequencial_produto IS NOT NULL THEN
        INSERT INTO korva_pcp.ordem_pecas_produzidas AS t
               (id_tabela_pcp, sequencial_produto, id_item_tabela_pcp, quantidade, com_quantidade, caixas)
        VALUES (NEW.id_tabela_pcp, NEW.sequencial_produto, coalesce(NEW.id_item_tabela_pcp, -1),
                coalesce(NEW.quantidade, 0), CASE WHEN NEW.quantidade IS NULL THEN 0 ELSE 1 END, 1)
        ON CONFLICT (id_tabela_pcp, sequencial_produto, id_item_tabela_pcp)
        DO UPDATE SET quantidade = t.quantidade + excluded.quantidade,
                      com_quantidade = t.com_quantidade + excluded.com_quantidade,
                      caixas = t.caixas + 1;
    END IF;
    RETURN NULL;
END
$$;

CREATE FUNCTION korva_pcp.lote_entrada_pecas_truncado() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM korva_pcp.ordem_pecas_produzidas;
    RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION korva_pcp.lote_entrada_pecas(), korva_pcp.lote_entrada_pecas_truncado() FROM PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON korva_pcp.ordem_pecas_produzidas TO korva_estacao;
ALTER FUNCTION korva_pcp.lote_entrada_pecas() OWNER TO korva_estacao;
ALTER FUNCTION korva_pcp.lote_entrada_pecas_truncado() OWNER TO korva_estacao;

-- No box may be written between the sums' first reading and the trigger's start.
LOCK TABLE korva_pcp.lote_entrada IN SHARE ROW EXCLUSIVE MODE;

CREATE TRIGGER lote_entrada_pecas
    AFTER INSERT OR DELETE OR UPDATE OF id_tabela_pcp, sequencial_produto, id_item_tabela_pcp, quantidade
    ON korva_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION korva_pcp.lote_entrada_pecas();
CREATE TRIGGER lote_entrada_pecas_truncado
    AFTER TRUNCATE ON korva_pcp.lote_entrada
    FOR EACH STATEMENT EXECUTE FUNCTION korva_pcp.lote_entrada_pecas_truncado();

INSERT INTO korva_pcp.ordem_pecas_produzidas
       (id_tabela_pcp, sequencial_produto, id_item_tabela_pcp, quantidade, com_quantidade, caixas)
SELECT l.id_tabela_pcp, l.sequencial_produto, coalesce(l.id_item_tabela_pcp, -1), coalesce(sum(l.quantidade), 0),
       count(l.quantidade), count(*)
  FROM korva_pcp.lote_entrada l
 WHERE l.id_tabela_pcp IS NOT NULL AND l.sequencial_produto IS NOT NULL
 GROUP BY l.id_tabela_pcp, l.sequencial_produto, coalesce(l.id_item_tabela_pcp, -1);

-- The label job's piece check reads the sums: the pieces of a product, of its group (each by its
-- item's factor) and of its composition, as before, one row per product and item instead of one per
-- box. PL/pgSQL keeps its plan while the connection lasts: as an SQL function its body was planned
-- again at every call (about 15 ms).
CREATE OR REPLACE FUNCTION korva_pcp.quantidade_pc_restante(p_codigo_produto text, p_id_item_tabela_pcp numeric)
    RETURNS numeric
    LANGUAGE plpgsql STABLE
AS $$
BEGIN
RETURN (
WITH i AS (
    SELECT it.id_item_tabela_pcp, it.id_tabela_pcp, it.sequencial_produto, p.id_grupo,
           it.fator_rastreabilidade_desossa AS k, t.data_programacao, t.codigo_empresa
      FROM korva_pcp.item_tabela_pcp it
      JOIN korva_ven.produto p ON p.sequencial_produto = it.sequencial_produto
      JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = it.id_tabela_pcp
     WHERE it.id_item_tabela_pcp = p_id_item_tabela_pcp
       AND p.codigo_produto = cast(p_codigo_produto AS numeric)
),
saida_produto AS (
    SELECT coalesce(sum(l.quantidade), 0) AS q
      FROM i JOIN korva_pcp.ordem_pecas l
        ON l.id_tabela_pcp = i.id_tabela_pcp AND l.sequencial_produto = i.sequencial_produto
),
saida_grupo AS (
    SELECT round(max(i.k) * coalesce(sum(CASE WHEN coalesce(ii.fator_rastreabilidade_desossa, 1) = 0
                                               THEN l.quantidade
                                               ELSE l.quantidade / coalesce(ii.fator_rastreabilidade_desossa, 1)
                                          END), 0), 2) AS q
      FROM i
      JOIN korva_pcp.ordem_pecas l ON l.id_tabela_pcp = i.id_tabela_pcp AND l.sequencial_produto <> i.sequencial_produto
      JOIN korva_ven.produto pl ON pl.sequencial_produto = l.sequencial_produto AND pl.id_grupo = i.id_grupo
      JOIN korva_pcp.item_tabela_pcp ii ON ii.id_tabela_pcp = l.id_tabela_pcp
                                       AND ii.sequencial_produto = l.sequencial_produto
                                       AND ii.id_item_tabela_pcp = l.id_item_tabela_pcp
),
composicao AS (
    SELECT coalesce((SELECT max(s.q) FROM (
                        SELECT sum(l.quantidade) AS q
                          FROM i
                          JOIN korva_pcp.ordem_pecas l ON l.id_tabela_pcp = i.id_tabela_pcp
                          JOIN korva_ven.produto pl ON pl.sequencial_produto = l.sequencial_produto
                         WHERE pl.id_grupo IN (SELECT f.id_grupo FROM korva_pcp.familia_composicao_produto f
                                                WHERE f.sequencial_produto = i.sequencial_produto)
                         GROUP BY l.sequencial_produto) s), 0)
         + coalesce((SELECT sum(l.quantidade)
                       FROM i
                       JOIN korva_pcp.ordem_pecas l ON l.id_tabela_pcp = i.id_tabela_pcp
                      WHERE l.sequencial_produto IN (SELECT f.sequencial_produto
                                                       FROM korva_pcp.familia_composicao_produto f
                                                      WHERE f.id_grupo = i.id_grupo)), 0) AS q
),
desossa AS (
    SELECT count(*) AS q
      FROM i
      JOIN korva_pcp.ordem_producao o ON o.id_tabela_pcp = i.id_tabela_pcp
      JOIN korva_pcp.linha_producao lp ON lp.id_linha_producao = o.id_linha_producao AND lp.tipo_processo = 'D'
      JOIN korva_pec.pesagem_desossa d ON d.id_ordem_producao = o.id_ordem_producao
),
carcacas AS (
    SELECT c.id_carcaca_pesagem, it.id_ordem_venda, r.resultado_classificacao
      FROM i
      JOIN korva_pec.carcaca_pesagem c ON c.id_item_tabela_pcp = i.id_item_tabela_pcp
      JOIN korva_pec.lote_abate la ON la.id_lote_abate = c.id_lote_abate
      JOIN korva_pec.ordem_compra_gado og ON og.id_ordem_compra_gado = la.id_ordem_compra_gado
                                         AND og.data_abate = i.data_programacao
                                         AND og.codigo_empresa = i.codigo_empresa
      JOIN korva_pec.registro_abate r ON r.id_registro_abate = c.id_registro_abate
      JOIN korva_pcp.linha_producao lp ON lp.id_linha_producao = c.id_linha_producao AND lp.tipo_processo = 'M'
      JOIN korva_pcp.item_tabela_pcp it ON it.id_item_tabela_pcp = c.id_item_tabela_pcp
),
cabecas AS (
    SELECT (SELECT q FROM desossa)
         + (SELECT count(*) FROM carcacas c
              JOIN korva_ven.ordem_venda ov ON ov.id_ordem_venda = c.id_ordem_venda
              JOIN korva_pec.destino_abate da ON da.id_destino_abate = ov.id_destino_abate
             WHERE (da.modelo_rastreabilidade = 'N' AND c.resultado_classificacao IN ('EX', 'NR'))
                OR (da.modelo_rastreabilidade IN ('S', 'B') AND c.resultado_classificacao = 'EX'))
         + (SELECT count(*) FROM carcacas c
              CROSS JOIN korva_pec.destino_abate da
             WHERE c.id_ordem_venda IS NULL AND da.mercado_interno = 1 AND da.tipo_destino = 'D') AS q
)
SELECT round((SELECT q FROM cabecas) * i.k
             - ((SELECT q FROM saida_produto) + coalesce((SELECT q FROM saida_grupo), 0) + (SELECT q FROM composicao)),
             2)
  FROM i
);
END
$$;
