-- The demo lines' nominal paces (boxes per minute). Line 03 (Torfresma) keeps none: its panel
-- shows the boxes without a pace to compare them with.
UPDATE korva_pcp.linha_producao SET ritmo_nominal = 12 WHERE id_linha_producao = 1;
UPDATE korva_pcp.linha_producao SET ritmo_nominal = 20 WHERE id_linha_producao = 2;
UPDATE korva_pcp.linha_producao SET ritmo_nominal = 30 WHERE id_linha_producao = 4;
UPDATE korva_pcp.linha_producao SET ritmo_nominal = 6 WHERE id_linha_producao IN (5, 6);
