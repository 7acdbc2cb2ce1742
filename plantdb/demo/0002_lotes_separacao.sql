-- Separation lots in the demo plant: line 02 (Aplipack) packs for the export destinations, so a
-- demo run shows lots opened and closed, boxes set aside as samples and an order that must be
-- finished before the next one. The other lines pack for the domestic market only.

UPDATE korva_pcp.item_tabela_pcp i
   SET id_ordem_venda = 5001
  FROM korva_pcp.tabela_pcp t
 WHERE t.id_tabela_pcp = i.id_tabela_pcp
   AND t.id_linha_producao <> 2
   AND i.id_ordem_venda IN (5002, 5003);

-- European Union (Contrafilé): lots of 40 kg. The first box of every lot and the box at the lot's
-- 40 kg step are samples; a lot takes boxes until both were taken, about three boxes of 20 kg.
UPDATE korva_pec.destino_abate
   SET qtde_maxima_kg_lote = 40, utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 1,
       coleta_ultima_caixa_lote = 0, coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = 1
 WHERE id_destino_abate = 2;

-- China (Fígado): lots of 30 kg without samples; a lot closes when another box would not fit.
UPDATE korva_pec.destino_abate SET qtde_maxima_kg_lote = 30 WHERE id_destino_abate = 3;

-- Middle East (Acém): orders of a day are weighed one after the other, each up to 100 kg.
INSERT INTO korva_pec.destino_abate (id_destino_abate, descricao, sigla, mercado_interno, tipo_destino,
        modelo_rastreabilidade, utiliza_controle_peca, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote,
        tempo_parada_lote, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote,
        coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote, controle_lote_por_op, programado_op) VALUES
    (4, 'Exportação Oriente Médio (pesagem por O.P)', 'OM', 0, 'E', 'S', 0, 1, 100, 'DDMMAA-SSS', 0.0416667,
     1, 1, 0, 1, 1, 1, 1);
INSERT INTO korva_ven.ordem_venda (id_ordem_venda, codigo_empresa, codigo_cliente, data_emissao, id_destino_abate)
VALUES (5004, 1, 7004, current_date, 4);

UPDATE korva_pcp.item_tabela_pcp i
   SET id_ordem_venda = CASE i.sequencial_produto WHEN 103 THEN 5004 ELSE 5003 END
  FROM korva_pcp.tabela_pcp t
 WHERE t.id_tabela_pcp = i.id_tabela_pcp
   AND t.id_linha_producao = 2
   AND i.sequencial_produto IN (103, 104);

-- An Acém order of yesterday and one of today on line 02, paused with 12.5 kg still to weigh:
-- until they are finished the line's other Acém orders of the day are refused (ERROR_0022).
INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, descricao, id_linha_producao, data_programacao,
        prioridade, situacao, operacao, origem, id_familia)
SELECT 290001 + d, 1, 'OP ' || to_char(current_date + d, 'DD/MM') || ' Linha 02 - Acém Oriente Médio (pausada)', 2,
       current_date + d, 5, 'A', 'P', 'P', 1
  FROM generate_series(-1, 0) d;

INSERT INTO korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
        prioridade_producao, id_processo, id_ordem_venda, tipo_unidade_medida, quantidade_produzir, tolerancia,
        qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, data_producao, data_etiqueta,
        id_idioma)
SELECT t.id_tabela_pcp * 10 + 4, t.id_tabela_pcp, 103, 'P', 1, 1, 5004, 'K', 100000, 5, 1, 40, 17.5, 37.5,
       t.data_programacao, t.data_programacao, 1
  FROM korva_pcp.tabela_pcp t
 WHERE t.id_tabela_pcp IN (290000, 290001);

INSERT INTO korva_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto, sequencia_lote,
        peso_limite_lote, peso_produzido, total_amostras, situacao)
SELECT nextval('korva_pcp.sq_lote_separacao'), 1, t.data_programacao, 103, 1, 100, 87.5, 2, 'A'
  FROM korva_pcp.tabela_pcp t
 WHERE t.id_tabela_pcp IN (290000, 290001);

-- Their boxes so far: 87.5 kg, the first one a sample already collected.
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp, data_criacao,
        peso_liquido, tara, pecas, id_lote_separacao, sequencia_etiqueta, amostra, amostra_automatica,
        data_coleta_amostra, user_separacao_amostra, data_separacao_amostra, ultima_etiqueta_lote)
SELECT 2500000 + (t.id_tabela_pcp - 290000) * 10 + c.n, 2, 103, t.id_tabela_pcp,
       t.data_programacao + time '06:00' + c.n * interval '2 minutes', c.peso, 0.97, 12, l.id_lote_separacao, c.n,
       CASE c.n WHEN 1 THEN 'S' ELSE 'N' END, CASE c.n WHEN 1 THEN 1 ELSE 0 END,
       CASE c.n WHEN 1 THEN t.data_programacao + time '06:30' END, CASE c.n WHEN 1 THEN 'OPERADOR' END,
       CASE c.n WHEN 1 THEN t.data_programacao + time '06:02' END, 0
  FROM korva_pcp.tabela_pcp t
  JOIN korva_pcp.lote_separacao l ON l.data_lote = t.data_programacao AND l.sequencial_produto = 103
 CROSS JOIN (VALUES (1, 30.0), (2, 30.0), (3, 27.5)) AS c (n, peso)
 WHERE t.id_tabela_pcp IN (290000, 290001);
