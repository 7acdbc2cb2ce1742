-- Production orders (TABELA_PCP), their items and the hours history of each order.

CREATE TABLE IF NOT EXISTS korva_pcp.tabela_pcp (
    id_tabela_pcp       numeric(15) PRIMARY KEY,
    codigo_empresa      numeric(10) NOT NULL REFERENCES korva_fis.empresa,
    descricao           varchar(150),
    id_linha_producao   numeric(10) REFERENCES korva_pcp.linha_producao,
    data_programacao    date,             -- null: a generic order
    prioridade          numeric(5) DEFAULT 1,
    situacao            varchar(1) DEFAULT 'A',
    operacao            varchar(2),       -- P production
    origem              varchar(3),
    id_familia          numeric(10) REFERENCES korva_pcp.familia,
    id_ordem_venda      numeric(15) REFERENCES korva_ven.ordem_venda,
    lote_abate_etiqueta numeric(1) DEFAULT 0,
    hora_inicio_turno   time(0),          -- shift of the order; null: every shift
    hora_fim_turno      time(0)
);

ALTER TABLE korva_pcp.parametros DROP CONSTRAINT IF EXISTS parametros_id_tabela_pcp_fkey;
ALTER TABLE korva_pcp.parametros
    ADD CONSTRAINT parametros_id_tabela_pcp_fkey FOREIGN KEY (id_tabela_pcp) REFERENCES korva_pcp.tabela_pcp;

CREATE TABLE IF NOT EXISTS korva_pcp.item_tabela_pcp (
    id_item_tabela_pcp            numeric(15) PRIMARY KEY,
    id_tabela_pcp                 numeric(15) NOT NULL REFERENCES korva_pcp.tabela_pcp,
    sequencial_produto            numeric(15) NOT NULL REFERENCES korva_ven.produto,
    situacao                      varchar(1) DEFAULT 'A',    -- A open, P paused, C concluded
    prioridade_producao           numeric(5) DEFAULT 1,
    id_processo                   numeric(10) REFERENCES korva_pcp.processo,
    id_ordem_venda                numeric(15) REFERENCES korva_ven.ordem_venda,
    id_parametro_lote             numeric(10) REFERENCES korva_pcp.parametro_lote,
    id_layout_exp                 numeric(10) REFERENCES korva_ven.layout_exp,
    id_layout_exp_reprocesso      numeric(10) REFERENCES korva_ven.layout_exp,
    id_idioma                     numeric(10),
    tipo_unidade_medida           varchar(1),                -- U units, P weight of the item itself, else kg
    quantidade_produzir           numeric(15,4),
    tolerancia                    numeric(7,3) DEFAULT 0,    -- percent
    quantidade_produzida          numeric(15,4) DEFAULT 0,   -- manual production entries
    qtd_minima_pecas              numeric(9),
    qtd_maxima_pecas              numeric(9),
    limite_minimo_peso            numeric(15,4),
    limite_maximo_peso            numeric(15,4),
    percentual_variacao_embalagem numeric(7,3),
    tara_embalagem                numeric(15,4),
    tara_ordem_producao           numeric(15,4),
    dias_validade                 numeric(5),
    dias_congelamento             numeric(5),
    imprime_validade              numeric(1),
    data_producao                 date,
    data_abate                    date,
    data_etiqueta                 date,
    sexo                          varchar(1),
    fator_rastreabilidade_desossa numeric(15,4),
    imprime_etiqueta_pallet       numeric(1) DEFAULT 0,
    id_layout_etiqueta_pallet     numeric(10) REFERENCES korva_ven.layout_exp,
    quantidade_produzida_pallet   numeric(15,4),
    unidade_produzida_pallet      varchar(1),
    enderecar_automaticamente     numeric(1),
    id_endereco_almoxarifado      numeric(15),
    pallet_distinto               numeric(1) DEFAULT 0
);
CREATE INDEX IF NOT EXISTS item_tabela_pcp_ordem ON korva_pcp.item_tabela_pcp (id_tabela_pcp, sequencial_produto);

-- Hours of an order on the production control: the latest row tells its state.
CREATE TABLE IF NOT EXISTS korva_pcp.historico_horas_tabela_pcp (
    id_historico_horas_tabela_pcp numeric(15) PRIMARY KEY,
    id_tabela_pcp                 numeric(15) NOT NULL REFERENCES korva_pcp.tabela_pcp,
    data_inicio                   timestamp(0) NOT NULL,
    data_fim                      timestamp(0),
    situacao                      varchar(1) NOT NULL DEFAULT 'A',   -- A running, S standing by, F finished
    data_fechamento               timestamp(0),
    usuario_fechamento            varchar(30),
    data_encerramento             timestamp(0)
);
CREATE INDEX IF NOT EXISTS historico_horas_tabela_pcp_ordem
    ON korva_pcp.historico_horas_tabela_pcp (id_tabela_pcp, data_inicio);

CREATE TABLE IF NOT EXISTS korva_pcp.ordem_producao (
    id_ordem_producao numeric(15) PRIMARY KEY,
    id_tabela_pcp     numeric(15) REFERENCES korva_pcp.tabela_pcp,
    id_linha_producao numeric(10) REFERENCES korva_pcp.linha_producao
);
