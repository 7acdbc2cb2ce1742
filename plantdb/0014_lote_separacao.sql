-- Separation lots written by the station: a lot's sequence is unique within its day, and the
-- operator opens and closes lots and marks the pre-labels that go into them.

-- Two stations opening a lot of the same day at once draw the same "maximum + 1"; the key refuses
-- the second insert, and the station draws again.
CREATE UNIQUE INDEX IF NOT EXISTS lote_separacao_sequencia_dia ON korva_pcp.lote_separacao (data_lote, sequencia_lote);

-- The station's lookups: a lot's pre-labels, and an order's pre-labels of one product.
CREATE INDEX IF NOT EXISTS pre_etiqueta_lote_separacao ON korva_pcp.pre_etiqueta (id_lote_separacao);
CREATE INDEX IF NOT EXISTS pre_etiqueta_ordem ON korva_pcp.pre_etiqueta (id_tabela_pcp, sequencial_produto);

-- The operator opens a lot, adds a box's weight to it and closes it; it never deletes one.
GRANT INSERT, UPDATE (peso_produzido, situacao) ON korva_pcp.lote_separacao TO korva_user;
-- A box's pre-label takes its weighing, its lot and its sample mark. Collecting a sample
-- (data_coleta_amostra) is not the station's.
GRANT UPDATE (peso_liquido, tara, pecas, id_lote_separacao, data_criacao, sequencia_etiqueta, amostra,
              amostra_automatica, user_separacao_amostra, data_separacao_amostra, ultima_etiqueta_lote,
              id_tabela_pcp)
    ON korva_pcp.pre_etiqueta TO korva_user;
