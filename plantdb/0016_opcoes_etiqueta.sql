-- The label job's request options: second copies and their reasons, a manual box registered as its
-- own entry lot (with the lot it replaces), slaughter-lot shares, shelves, slaughter registrations
-- and the traceability balance of pieces.

-- Reasons an operator gives for printing a box's label again.
CREATE TABLE IF NOT EXISTS korva_pcp.motivo_segunda_via (
    id_motivo_segunda_via numeric(10) PRIMARY KEY,
    descricao             varchar(60) NOT NULL
);

-- A second copy names a reason that exists. NOT VALID: rows logged before the reasons were kept
-- here stay as they are.
ALTER TABLE korva_pcp.segunda_via DROP CONSTRAINT IF EXISTS segunda_via_id_motivo_segunda_via_fkey;
ALTER TABLE korva_pcp.segunda_via
    ADD CONSTRAINT segunda_via_id_motivo_segunda_via_fkey FOREIGN KEY (id_motivo_segunda_via)
    REFERENCES korva_pcp.motivo_segunda_via NOT VALID;

-- Second-copy start: marks the box's lot and logs the copy with its reason and workstation, both or
-- neither. A box or a reason that does not exist is refused, so no copy is logged for nothing.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_segunda_via_iniciar(
    p_numero_caixa text, p_id_lote_entrada numeric, p_id_motivo_segunda_via numeric, p_estacao text) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM korva_pcp.motivo_segunda_via m
                    WHERE m.id_motivo_segunda_via = p_id_motivo_segunda_via) THEN
        RAISE EXCEPTION 'Motivo de segunda via % não cadastrado!', coalesce(p_id_motivo_segunda_via::text, '(nulo)')
            USING ERRCODE = 'P0001';
    END IF;
    UPDATE korva_pcp.lote_entrada SET segunda_via = 1 WHERE numero_caixa = p_numero_caixa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Caixa % não encontrada!', coalesce(p_numero_caixa, '(nula)') USING ERRCODE = 'P0001';
    END IF;
    INSERT INTO korva_pcp.segunda_via (id_lote_entrada, id_motivo_segunda_via, estacao)
    VALUES (p_id_lote_entrada, p_id_motivo_segunda_via, p_estacao);
END
$$;

-- A box that replaces a lot (reprocessing): the replaced lot is marked reprocessed and cancelled,
-- and its stock leaves through an exit movement. True when the lot was found and retired.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_lote_entrada_reprocessar(p_id_lote_entrada numeric) RETURNS boolean
    LANGUAGE plpgsql
AS $$
DECLARE
    c_etiqueta CURSOR FOR
        SELECT l.id_lote_entrada, l.sequencial_produto,
               coalesce(l.codigo_almoxarifado, m.codigo_almoxarifado) AS codigo_almoxarifado,
               l.numero_caixa, l.data_producao, l.peso, l.tipo_movimento, l.especie_movimento
          FROM korva_pcp.lote_entrada l
          JOIN korva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
          JOIN korva_mat.material m ON m.codigo_material = p.codigo_material
         WHERE l.id_lote_entrada = p_id_lote_entrada;
    r record;
    v_achou boolean;
BEGIN
    OPEN c_etiqueta;
    FETCH c_etiqueta INTO r;
    v_achou := FOUND;
    CLOSE c_etiqueta;
    IF v_achou THEN
        UPDATE korva_pcp.lote_entrada SET reprocessamento = 1, cancelado = 1
         WHERE id_lote_entrada = r.id_lote_entrada;
        PERFORM korva_pcp.pkg_conta_corrente_lote_incluir(
            r.id_lote_entrada, NULL, NULL, NULL, NULL, NULL, r.sequencial_produto, r.codigo_almoxarifado,
            r.numero_caixa, r.data_producao, r.peso, r.id_lote_entrada, r.tipo_movimento, r.especie_movimento,
            NULL, 'S', 0);
    END IF;
    RETURN v_achou;
END
$$;

-- The shelf positions of a set: the product's shelves (tipo 'P') or the mixed shelves ('A').
CREATE OR REPLACE FUNCTION korva_pcp.prateleira_posicoes(p_tipo_prateleira text, p_sequencial_produto numeric)
    RETURNS TABLE (id_item_prateleira numeric, numero_prateleira numeric, corredor text, ordem numeric,
                   id_lote_entrada numeric)
    LANGUAGE sql STABLE
AS $$
    SELECT ip.id_item_prateleira, p.numero_prateleira, p.corredor::text, ip.ordem, ip.id_lote_entrada
      FROM korva_pcp.item_prateleira ip
      JOIN korva_pcp.prateleira p ON p.id_prateleira = ip.id_prateleira
     WHERE (p_tipo_prateleira = 'P' AND p.sequencial_produto = p_sequencial_produto)
        OR (p_tipo_prateleira = 'A' AND p.sequencial_produto IS NULL)
$$;

-- Places a box on the first free shelf position of its set. While some shelf's last position
-- holds a lot, the lowest gap is filled; otherwise the next level above every occupied position.
-- Any other tipo changes nothing.
CREATE OR REPLACE FUNCTION korva_pcp.pkg_prateleira_atualizar(
    p_tipo_prateleira text, p_sequencial_produto numeric, p_numero_caixa text) RETURNS void
    LANGUAGE plpgsql
AS $$
DECLARE
    v_cheia boolean;
    v_item  numeric;
    v_nivel numeric;
BEGIN
    IF p_tipo_prateleira IS NULL OR p_tipo_prateleira NOT IN ('P', 'A') THEN
        RETURN;
    END IF;

    SELECT coalesce(bool_or(u.id_lote_entrada IS NOT NULL), false) INTO v_cheia
      FROM (SELECT DISTINCT ON (c.numero_prateleira) c.id_lote_entrada
              FROM korva_pcp.prateleira_posicoes(p_tipo_prateleira, p_sequencial_produto) c
             ORDER BY c.numero_prateleira, c.id_item_prateleira DESC) u;

    IF v_cheia THEN
        WITH c AS (SELECT * FROM korva_pcp.prateleira_posicoes(p_tipo_prateleira, p_sequencial_produto))
        SELECT c.id_item_prateleira INTO v_item
          FROM c
          JOIN (SELECT c2.numero_prateleira, min(c2.ordem) AS ordem
                  FROM c c2 WHERE c2.id_lote_entrada IS NULL
                 GROUP BY c2.numero_prateleira) g
            ON g.numero_prateleira = c.numero_prateleira AND g.ordem = c.ordem
         WHERE c.id_lote_entrada IS NULL
         ORDER BY c.corredor, c.numero_prateleira, c.id_item_prateleira
         LIMIT 1;
    ELSE
        SELECT coalesce(max(c.ordem), 0) + 1 INTO v_nivel
          FROM korva_pcp.prateleira_posicoes(p_tipo_prateleira, p_sequencial_produto) c
         WHERE c.id_lote_entrada IS NOT NULL;
        SELECT c.id_item_prateleira INTO v_item
          FROM korva_pcp.prateleira_posicoes(p_tipo_prateleira, p_sequencial_produto) c
         WHERE c.id_lote_entrada IS NULL AND c.ordem = v_nivel
         ORDER BY CASE WHEN p_tipo_prateleira = 'P' THEN c.corredor END,
                  CASE WHEN p_tipo_prateleira = 'P' THEN c.numero_prateleira END,
                  c.id_item_prateleira
         LIMIT 1;
    END IF;

    IF v_item IS NOT NULL THEN
        UPDATE korva_pcp.item_prateleira
           SET id_lote_entrada = (SELECT l.id_lote_entrada FROM korva_pcp.lote_entrada l
                                   WHERE l.numero_caixa = p_numero_caixa)
         WHERE id_item_prateleira = v_item;
    END IF;
END
$$;

-- A reprint of a carcass's label: its registrations already printed are marked as a second copy by
-- user who reprints; when none was printed, the reprint counts as the first print.
CREATE OR REPLACE FUNCTION korva_pec.pkg_registro_abate_marcar_segunda_via(
    p_cracha text, p_data_abate date, p_codigo_empresa numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    UPDATE korva_pec.registro_abate
       SET segunda_via = 1, usuario_segunda_via = trim(korva.usuario())
     WHERE substr(cracha, 1, 4) = substr(p_cracha, 1, 4)
       AND data_abate = p_data_abate
       AND codigo_empresa = p_codigo_empresa
       AND coalesce(imprimiu, 0) = 1;
    IF NOT FOUND THEN
        UPDATE korva_pec.registro_abate SET imprimiu = 1
         WHERE substr(cracha, 1, 4) = substr(p_cracha, 1, 4)
           AND data_abate = p_data_abate
           AND codigo_empresa = p_codigo_empresa;
    END IF;
END
$$;

-- Pieces of an order item still allowed by the raw material that entered the order: the heads that
-- entered (deboning weighings and classified carcasses) times the item's traceability factor, less
-- the pieces already boxed for the product, its group and its composition. Null when the item and
-- product do not match.
CREATE OR REPLACE FUNCTION korva_pcp.quantidade_pc_restante(p_codigo_produto text, p_id_item_tabela_pcp numeric)
    RETURNS numeric
    LANGUAGE sql STABLE
AS $$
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
      FROM i JOIN korva_pcp.lote_entrada l
        ON l.id_tabela_pcp = i.id_tabela_pcp AND l.sequencial_produto = i.sequencial_produto
),
saida_grupo AS (
    SELECT round(max(i.k) * coalesce(sum(CASE WHEN coalesce(ii.fator_rastreabilidade_desossa, 1) = 0
                                               THEN l.quantidade
                                               ELSE l.quantidade / coalesce(ii.fator_rastreabilidade_desossa, 1)
                                          END), 0), 2) AS q
      FROM i
      JOIN korva_pcp.lote_entrada l ON l.id_tabela_pcp = i.id_tabela_pcp AND l.sequencial_produto <> i.sequencial_produto
      JOIN korva_ven.produto pl ON pl.sequencial_produto = l.sequencial_produto AND pl.id_grupo = i.id_grupo
      JOIN korva_pcp.item_tabela_pcp ii ON ii.id_tabela_pcp = l.id_tabela_pcp
                                       AND ii.sequencial_produto = l.sequencial_produto
                                       AND ii.id_item_tabela_pcp = l.id_item_tabela_pcp
),
composicao AS (
    SELECT coalesce((SELECT max(s.q) FROM (
                        SELECT sum(l.quantidade) AS q
                          FROM i
                          JOIN korva_pcp.lote_entrada l ON l.id_tabela_pcp = i.id_tabela_pcp
                          JOIN korva_ven.produto pl ON pl.sequencial_produto = l.sequencial_produto
                         WHERE pl.id_grupo IN (SELECT f.id_grupo FROM korva_pcp.familia_composicao_produto f
                                                WHERE f.sequencial_produto = i.sequencial_produto)
                         GROUP BY l.sequencial_produto) s), 0)
         + coalesce((SELECT sum(l.quantidade)
                       FROM i
                       JOIN korva_pcp.lote_entrada l ON l.id_tabela_pcp = i.id_tabela_pcp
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
$$;

-- What the label job's options write as the operator.
GRANT UPDATE (segunda_via) ON korva_pcp.lote_entrada TO korva_user;
GRANT INSERT ON korva_pcp.segunda_via TO korva_user;
GRANT INSERT, UPDATE (quantidade_peca) ON korva_pcp.lote_entrada_lote_abate TO korva_user;
GRANT UPDATE (id_lote_entrada) ON korva_pcp.etiqueta_interna TO korva_user;
GRANT UPDATE (imprimiu, segunda_via, usuario_segunda_via) ON korva_pec.registro_abate TO korva_user;
-- The stock exit of a lot a reprocessed box replaces.
GRANT INSERT ON korva_pcp.conta_corrente_lote TO korva_user;
GRANT USAGE ON SEQUENCE korva_pcp.sq_conta_corrente_lote TO korva_user;
