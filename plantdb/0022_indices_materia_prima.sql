-- The piece check of a traced order item counts the heads that entered its order: the deboning
-- weighings of the order's production orders and the carcasses classified for the order item.
-- Without these indexes each count read every weighing and every carcass the plant ever recorded
-- (about 35 ms a box with a year of raw material, 300,000 of each, and 50 ms more in the label
-- job's check); with them, the order's own rows.
CREATE INDEX IF NOT EXISTS ordem_producao_ordem ON korva_pcp.ordem_producao (id_tabela_pcp);
CREATE INDEX IF NOT EXISTS pesagem_desossa_ordem_producao ON korva_pec.pesagem_desossa (id_ordem_producao);
CREATE INDEX IF NOT EXISTS carcaca_pesagem_item ON korva_pec.carcaca_pesagem (id_item_tabela_pcp);
