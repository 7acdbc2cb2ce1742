-- Products, packaging, export layouts, sales orders and slaughter destinations.

CREATE TABLE IF NOT EXISTS korva_ven.linha (
    id_linha  numeric(10) PRIMARY KEY,
    descricao varchar(100),
    origem    varchar(3)
);

CREATE TABLE IF NOT EXISTS korva_ven.embalagem (
    id_embalagem               numeric(10) PRIMARY KEY,
    descricao                  varchar(100),
    peso                       numeric(15,4) DEFAULT 0,   -- tare of the box, kg
    utiliza_embalagem_plastica numeric(1) DEFAULT 0,
    peso_embalagem_plastica    numeric(15,4) DEFAULT 0,   -- tare of the plastic wrapping, kg
    peso_por_peca              numeric(15,4) DEFAULT 0    -- inner wrapping per piece, kg
);

ALTER TABLE korva_ven.layout_exp
    ADD COLUMN IF NOT EXISTS prefixo                varchar(30),
    ADD COLUMN IF NOT EXISTS extensao               varchar(10),
    ADD COLUMN IF NOT EXISTS tipo                   varchar(10),
    ADD COLUMN IF NOT EXISTS id_idioma              numeric(10),
    ADD COLUMN IF NOT EXISTS sql                    text,
    ADD COLUMN IF NOT EXISTS ativo                  numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS novo_layout            numeric(1),
    ADD COLUMN IF NOT EXISTS layout_etiqueta        text,
    ADD COLUMN IF NOT EXISTS layout_etiqueta_300dpi text,
    ADD COLUMN IF NOT EXISTS layout_etiqueta_600dpi text;

CREATE TABLE IF NOT EXISTS korva_ven.layout_exp_registro (
    id_layout_exp_registro numeric(10) PRIMARY KEY,
    id_layout_exp          numeric(10) NOT NULL REFERENCES korva_ven.layout_exp ON DELETE CASCADE,
    ordem                  numeric(5) NOT NULL,
    fixo                   numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS korva_ven.layout_exp_campo (
    id_layout_exp_campo    numeric(10) PRIMARY KEY,
    id_layout_exp_registro numeric(10) NOT NULL REFERENCES korva_ven.layout_exp_registro ON DELETE CASCADE,
    ordem                  numeric(5) NOT NULL,
    nome                   varchar(60),
    tipo                   varchar(1),      -- V column, U column of hexadecimal UTF-16 text, other: constant
    formato                varchar(60),
    tamanho                numeric(5),
    conteudo               varchar(4000),
    elimina_espaco_vazio   numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS korva_pcp.familia (
    id_familia numeric(10) PRIMARY KEY,
    descricao  varchar(100)
);

CREATE TABLE IF NOT EXISTS korva_pcp.grupo (
    id_grupo   numeric(10) PRIMARY KEY,
    descricao  varchar(100),
    id_familia numeric(10) REFERENCES korva_pcp.familia
);

CREATE TABLE IF NOT EXISTS korva_ven.produto (
    sequencial_produto          numeric(15) PRIMARY KEY,
    codigo_produto              numeric(9) NOT NULL UNIQUE,
    descricao                   varchar(150) NOT NULL,
    codigo_barra                varchar(20),
    id_linha                    numeric(10) REFERENCES korva_ven.linha,
    id_grupo                    numeric(10) REFERENCES korva_pcp.grupo,
    codigo_material             numeric(15) REFERENCES korva_mat.material,
    codigo_almoxarifado         numeric(10) REFERENCES korva_mat.almoxarifado,
    id_embalagem                numeric(10) REFERENCES korva_ven.embalagem,
    codigo_unidade_medida       varchar(5) DEFAULT 'KG',
    quantidade_embalagem        numeric(9) DEFAULT 1,
    embalagem_individual        numeric(9) DEFAULT 0,
    embalagem_coletiva          numeric(9) DEFAULT 0,
    especie_volume              varchar(20),
    peso_liquido                numeric(15,4) DEFAULT 0,   -- standard net weight of a box, kg
    peso_bruto                  numeric(15,4) DEFAULT 0,   -- standard gross weight of a box, kg
    tara_producao               numeric(15,4) DEFAULT 0,
    permite_peso_padrao         numeric(1) DEFAULT 0,
    tipo_peso_padrao            varchar(1),                -- V: standard weight by variation
    variacao_peso_padrao_minimo numeric(15,4) DEFAULT 0,
    variacao_peso_padrao_maximo numeric(15,4) DEFAULT 0,
    valida_producao_peso_padrao numeric(1) DEFAULT 0,
    tipo_classificacao          varchar(5),                -- CCO: carcass on a hook
    utiliza_gancheira           numeric(1) DEFAULT 0,
    tara_gancheira              numeric(15,4) DEFAULT 0,
    tara_carretilha             numeric(15,4) DEFAULT 0,
    dias_validade               numeric(5),
    calcula_validade_sobre      varchar(1),                -- E: from the label date, else from slaughter
    exige_etiqueta_interna      numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS korva_ven.produto_pcp (
    sequencial_produto numeric(15) NOT NULL REFERENCES korva_ven.produto,
    id_idioma          numeric(10) NOT NULL,
    descricao          varchar(150),
    PRIMARY KEY (sequencial_produto, id_idioma)
);

CREATE TABLE IF NOT EXISTS korva_pcp.familia_materia_prima (
    id_familia      numeric(10) NOT NULL REFERENCES korva_pcp.familia,
    codigo_material numeric(15) NOT NULL REFERENCES korva_mat.material,
    PRIMARY KEY (id_familia, codigo_material)
);

-- Products whose groups compose a product, and products listed for a group.
CREATE TABLE IF NOT EXISTS korva_pcp.familia_composicao_produto (
    id_familia_composicao_produto numeric(10) PRIMARY KEY,
    sequencial_produto            numeric(15) REFERENCES korva_ven.produto,
    id_grupo                      numeric(10) REFERENCES korva_pcp.grupo
);

CREATE TABLE IF NOT EXISTS korva_pcp.grupo_materia_prima (
    id_grupo           numeric(10) NOT NULL REFERENCES korva_pcp.grupo,
    sequencial_produto numeric(15) NOT NULL REFERENCES korva_ven.produto,
    PRIMARY KEY (id_grupo, sequencial_produto)
);

CREATE TABLE IF NOT EXISTS korva_pec.destino_abate (
    id_destino_abate            numeric(10) PRIMARY KEY,
    descricao                   varchar(100),
    sigla                       varchar(10),
    mercado_interno             numeric(1) DEFAULT 0,
    tipo_destino                varchar(1),               -- D: domestic
    modelo_rastreabilidade      varchar(1),
    utiliza_controle_peca       numeric(1) DEFAULT 0,
    data_producao_data_abate    numeric(1) DEFAULT 0,
    exige_etiqueta_interna      numeric(1) DEFAULT 0,
    utiliza_separacao_lote      numeric(1) DEFAULT 0,
    qtde_maxima_kg_lote         numeric(15,4) DEFAULT 0,
    formatacao_lote             varchar(30),
    tempo_parada_lote           numeric(15,6) DEFAULT 1,  -- days the line may stand still within one lot
    utiliza_coleta_lote         numeric(1) DEFAULT 0,
    coleta_primeira_caixa_lote  numeric(1) DEFAULT 0,
    coleta_ultima_caixa_lote    numeric(1) DEFAULT 0,
    coleta_aleatoria_caixa_lote numeric(1) DEFAULT 0,
    qtde_caixa_coleta_lote      numeric(5) DEFAULT 0,
    controle_lote_por_op        numeric(1) DEFAULT 0,
    programado_op               numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS korva_ven.ordem_venda (
    id_ordem_venda   numeric(15) PRIMARY KEY,
    codigo_empresa   numeric(10) REFERENCES korva_fis.empresa,
    codigo_cliente   numeric(15),
    data_emissao     date,
    id_destino_abate numeric(10) REFERENCES korva_pec.destino_abate
);

CREATE TABLE IF NOT EXISTS korva_ven.recepcao_produto (
    id_recepcao_produto numeric(15) PRIMARY KEY,
    codigo_empresa      numeric(10) REFERENCES korva_fis.empresa,
    data_recepcao       date
);
