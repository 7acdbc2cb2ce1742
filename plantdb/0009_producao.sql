-- Pre-labels, separation lots, entry lots (the boxes produced) and the automatic-production record.

CREATE TABLE IF NOT EXISTS korva_pcp.lote_separacao (
    id_lote_separacao  numeric(15) PRIMARY KEY,
    codigo_empresa     numeric(10) REFERENCES korva_fis.empresa,
    data_lote          date NOT NULL,
    sequencial_produto numeric(15) REFERENCES korva_ven.produto,
    sequencia_lote     numeric(9) NOT NULL,
    peso_limite_lote   numeric(15,4) DEFAULT 0,
    peso_produzido     numeric(15,4) DEFAULT 0,
    total_amostras     numeric(5) DEFAULT 0,
    situacao           varchar(1) DEFAULT 'A'      -- A open, F closed
);
CREATE INDEX IF NOT EXISTS lote_separacao_dia ON korva_pcp.lote_separacao (data_lote, sequencial_produto);

-- The pre-label printed when the box was packed; its number is the serial the line reads.
CREATE TABLE IF NOT EXISTS korva_pcp.pre_etiqueta (
    id_pre_etiqueta        numeric(15) PRIMARY KEY,
    id_linha_producao      numeric(10) REFERENCES korva_pcp.linha_producao,
    sequencial_produto     numeric(15) REFERENCES korva_ven.produto,
    id_tabela_pcp          numeric(15),
    data_criacao           timestamp(0) DEFAULT korva.sysdate(),
    peso_liquido           numeric(15,4),
    tara                   numeric(15,4),
    pecas                  numeric(9),
    id_lote_separacao      numeric(15) REFERENCES korva_pcp.lote_separacao,
    sequencia_etiqueta     numeric(9),
    amostra                varchar(1) DEFAULT 'N',   -- S: set aside as a sample
    amostra_automatica     numeric(1) DEFAULT 0,
    data_coleta_amostra    timestamp(0),
    user_separacao_amostra varchar(30),
    data_separacao_amostra timestamp(0),
    ultima_etiqueta_lote   numeric(1) DEFAULT 0
);

-- One row per box produced. No column is required beyond the key: the station writes a box
-- whose number could not be drawn with an empty numero_caixa.
CREATE TABLE IF NOT EXISTS korva_pcp.lote_entrada (
    id_lote_entrada           numeric(15) PRIMARY KEY,
    numero_caixa              varchar(30),
    sequencial_produto        numeric(15) REFERENCES korva_ven.produto,
    data_producao             date,
    data_validade             date,
    data_impressa             date,
    data_etiqueta             timestamp(0),
    data_abate                date,
    data_congelamento         date,
    peso                      numeric(15,4),
    quantidade                numeric(9),
    tara_total                numeric(15,4),
    tara_embalagem            numeric(15,4),
    tara_caixa                numeric(15,4),
    tipo_movimento            numeric(10),
    especie_movimento         varchar(5),
    tipo_embalagem            numeric(5),
    estorno                   numeric(1) DEFAULT 0,
    segunda_via               numeric(1) DEFAULT 0,
    reprocessamento           numeric(1) DEFAULT 0,
    reimpressao               numeric(1) DEFAULT 0,
    producao                  numeric(1) DEFAULT 0,
    liberado                  numeric(1) DEFAULT 0,
    cancelado                 numeric(1) DEFAULT 0,
    codigo_almoxarifado       numeric(10),
    usuario_criacao           varchar(30),
    id_idioma                 numeric(10),
    sexo                      varchar(1),
    origem                    varchar(3),
    nome_terminal             varchar(60),
    id_tabela_pcp             numeric(15),
    id_item_tabela_pcp        numeric(15),
    id_parametro_lote         numeric(10),
    id_linha_producao         numeric(10),
    codigo_sif                numeric(6),
    utiliza_processo_producao numeric(1) DEFAULT 0,
    peso_recipiente           numeric(15,4) DEFAULT 0,
    qtde_vara                 numeric(9) DEFAULT 0,
    tara_total_vara           numeric(15,4) DEFAULT 0,
    id_ordem_venda            numeric(15),
    peso_padrao_real          numeric(15,4),
    id_processo               numeric(10),
    agruparprocesso           varchar(30),
    id_lote_anterior          numeric(15),
    id_local_producao         numeric(10),
    id_pallet                 numeric(15),
    id_recipiente_industrial  numeric(15),
    id_recepcao_origem        numeric(15),
    id_rastreio_origem        numeric(15),
    id_item_recepcao_produto  numeric(15),
    id_item_lote_devolucao    numeric(15)
);
CREATE INDEX IF NOT EXISTS lote_entrada_numero_caixa ON korva_pcp.lote_entrada (numero_caixa);
CREATE INDEX IF NOT EXISTS lote_entrada_item ON korva_pcp.lote_entrada (id_item_tabela_pcp);
CREATE INDEX IF NOT EXISTS lote_entrada_ordem ON korva_pcp.lote_entrada (id_tabela_pcp, sequencial_produto);

-- Every box the station saw, good or failed. The values come as the line delivered them, so
-- nothing here refers to other tables: a failure may name a pre-label or a line that does not exist.
CREATE TABLE IF NOT EXISTS korva_pcp.producao_automatica (
    id_producao_automatica numeric(15) PRIMARY KEY,
    id_linha_producao      numeric(10),
    id_pre_etiqueta        numeric(15),
    id_lote_entrada        numeric(15),
    id_tabela_pcp          numeric(15),
    data_producao          date,
    data_criacao           timestamp(0) DEFAULT korva.sysdate(),
    usuario_criacao        varchar(30),
    string_plc             varchar(4000),
    mensagem_erro          varchar(4000),
    origem_automatica      numeric(1) DEFAULT 1
);
CREATE INDEX IF NOT EXISTS producao_automatica_pre_etiqueta ON korva_pcp.producao_automatica (id_pre_etiqueta);
CREATE INDEX IF NOT EXISTS producao_automatica_criacao ON korva_pcp.producao_automatica (data_criacao);

CREATE SEQUENCE IF NOT EXISTS korva_pcp.sq_conta_corrente_lote;

-- Stock account of the lots: every entry and exit of a box.
CREATE TABLE IF NOT EXISTS korva_pcp.conta_corrente_lote (
    id_conta_corrente_lote numeric(15) PRIMARY KEY DEFAULT nextval('korva_pcp.sq_conta_corrente_lote'),
    id_lote_entrada        numeric(15) NOT NULL,
    id_nota_fiscal         numeric(15),
    id_item_nota_fiscal    numeric(15),
    id_pedido              numeric(15),
    id_romaneio            numeric(15),
    id_transferencia       numeric(15),
    sequencial_produto     numeric(15),
    codigo_almoxarifado    numeric(10),
    numero_caixa           varchar(30),
    data_movimento         date,
    peso                   numeric(15,4),
    id_lote_origem         numeric(15),
    tipo_movimento         numeric(10),
    especie_movimento      varchar(5),
    observacao             varchar(400),
    entrada_saida          varchar(1) NOT NULL,   -- E entry, S exit
    quantidade             numeric(9),
    data_criacao           timestamp(0) NOT NULL DEFAULT korva.sysdate(),
    usuario_criacao        varchar(30) DEFAULT korva.usuario()
);
CREATE INDEX IF NOT EXISTS conta_corrente_lote_lote ON korva_pcp.conta_corrente_lote (id_lote_entrada);

CREATE TABLE IF NOT EXISTS korva_pcp.lote_entrada_lote_abate (
    id_lote_entrada_lote_abate numeric(15) PRIMARY KEY,
    id_lote_entrada            numeric(15) NOT NULL REFERENCES korva_pcp.lote_entrada ON DELETE CASCADE,
    id_lote_abate              numeric(15) NOT NULL,
    quantidade_peca            numeric(9) DEFAULT 0,
    UNIQUE (id_lote_entrada, id_lote_abate)
);

CREATE TABLE IF NOT EXISTS korva_pcp.etiqueta_interna (
    id_etiqueta_interna numeric(15) PRIMARY KEY,
    id_lote_entrada     numeric(15) REFERENCES korva_pcp.lote_entrada ON DELETE SET NULL
);

CREATE TABLE IF NOT EXISTS korva_pcp.segunda_via (
    id_segunda_via        bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    id_lote_entrada       numeric(15),
    id_motivo_segunda_via numeric(10),
    estacao               varchar(60),
    data_criacao          timestamp(0) DEFAULT korva.sysdate()
);

CREATE TABLE IF NOT EXISTS korva_pcp.prateleira (
    id_prateleira      numeric(10) PRIMARY KEY,
    numero_prateleira  numeric(5) NOT NULL,
    corredor           varchar(10),
    sequencial_produto numeric(15) REFERENCES korva_ven.produto   -- null: a mixed shelf
);

CREATE TABLE IF NOT EXISTS korva_pcp.item_prateleira (
    id_item_prateleira numeric(15) PRIMARY KEY,
    id_prateleira      numeric(10) NOT NULL REFERENCES korva_pcp.prateleira,
    ordem              numeric(5) NOT NULL,
    id_lote_entrada    numeric(15) REFERENCES korva_pcp.lote_entrada ON DELETE SET NULL
);

CREATE TABLE IF NOT EXISTS korva_pcp.recepcao_item_rastreado (
    id_recepcao_item_rastreado numeric(15) PRIMARY KEY,
    id_recepcao_produto        numeric(15) NOT NULL REFERENCES korva_ven.recepcao_produto,
    sequencial_produto         numeric(15) REFERENCES korva_ven.produto,
    ignorar_recepcao           numeric(1) DEFAULT 0
);

-- Lots deleted because their label was not printed, with the reason.
CREATE TABLE IF NOT EXISTS korva_pcp.lote_entrada_cancelado (
    id_lote_entrada numeric(15) NOT NULL,
    numero_caixa    varchar(30),
    motivo          varchar(4000),
    data_criacao    timestamp(0) NOT NULL DEFAULT korva.sysdate(),
    usuario_criacao varchar(30) DEFAULT korva.usuario()
);
