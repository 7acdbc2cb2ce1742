-- Production lines, their processes and users, and each company's production parameters.

CREATE TABLE IF NOT EXISTS korva_pcp.processo (
    id_processo numeric(10) PRIMARY KEY,
    descricao   varchar(100) NOT NULL
);

CREATE TABLE IF NOT EXISTS korva_pcp.linha_producao (
    id_linha_producao              numeric(10) PRIMARY KEY,
    codigo_empresa                 numeric(10) NOT NULL REFERENCES korva_fis.empresa,
    descricao                      varchar(100) NOT NULL,
    ativa                          numeric(1) DEFAULT 1,
    utiliza_esteira_automatizada   numeric(1) DEFAULT 0,
    fornecedor_esteira_automat     varchar(30),     -- Aplipack, Torfresma, Asuan; anything else: serial reader
    tipo_processo                  varchar(2),      -- D deboning, E, M slaughter, I, T
    codigo_fabrica                 numeric(5),
    codigo_almoxarifado_producao   numeric(10) REFERENCES korva_mat.almoxarifado,
    id_layout_pre_etq_produto      numeric(10) REFERENCES korva_ven.layout_exp,
    layout_pre_etq_quantidade      numeric(9),
    id_layout_etq_entrada_desossa  numeric(10) REFERENCES korva_ven.layout_exp,
    id_layout_pre_etq_erro         numeric(10) REFERENCES korva_ven.layout_exp,
    imprime_etiqueta_erro          numeric(1) DEFAULT 0,
    desativar_controle_pc_produz   numeric(1) DEFAULT 0,
    permite_selecionar_op          numeric(1) DEFAULT 0,
    lote_abate_etiqueta_op_destino numeric(1) DEFAULT 0,
    informar_qtde_pecas            numeric(1) DEFAULT 0,
    possui_etapas_producao         numeric(1) DEFAULT 0,
    localiza_op_said_prod_codbarra numeric(1) DEFAULT 0,
    identifica_produto_produzir    numeric(1) DEFAULT 0,
    permite_alt_dt_impres_sd_prd   numeric(1) DEFAULT 0,
    timeout_pesagem                numeric(9) DEFAULT 7000,  -- weighing window, ms
    host_automatizacao             varchar(100),
    port_automatizacao             numeric(5)
);

CREATE TABLE IF NOT EXISTS korva_pcp.linha_producao_processo (
    id_linha_producao_processo numeric(10) PRIMARY KEY,
    id_linha_producao          numeric(10) NOT NULL REFERENCES korva_pcp.linha_producao,
    id_processo                numeric(10) NOT NULL REFERENCES korva_pcp.processo,
    sequencia                  numeric(5) DEFAULT 1,
    pesagem_entrada            varchar(1) DEFAULT 'M',   -- A automatic, M manual
    pesagem_saida              varchar(1) DEFAULT 'M',
    agrupar                    varchar(30),
    imprimir_etiqueta          numeric(1) DEFAULT 1,
    codigo_almoxarifado        numeric(10) REFERENCES korva_mat.almoxarifado
);

CREATE TABLE IF NOT EXISTS korva_pcp.usuario_linha_producao (
    usuario           varchar(30) NOT NULL,
    id_linha_producao numeric(10) NOT NULL REFERENCES korva_pcp.linha_producao,
    PRIMARY KEY (usuario, id_linha_producao)
);

CREATE TABLE IF NOT EXISTS korva_pcp.parametro_lote (
    id_parametro_lote numeric(10) PRIMARY KEY,
    numero_lote       numeric(10),
    operacao_lote     varchar(3)      -- RP reprocessing, RC reclassification
);

CREATE TABLE IF NOT EXISTS korva_pcp.parametros (
    codigo_empresa                numeric(10) PRIMARY KEY REFERENCES korva_fis.empresa,
    producao                      numeric(10) REFERENCES korva_mat.tipo_movimentacao,
    reprocessamento               numeric(10) REFERENCES korva_mat.tipo_movimentacao,
    reclassificacao               numeric(10) REFERENCES korva_mat.tipo_movimentacao,
    miudos                        numeric(10),
    desossa                       numeric(10),
    hora_inicio_dia               time(0),         -- the production day starts at this hour
    atualiza_tara_embalagem       numeric(1) DEFAULT 0,
    informar_layout_reprocesso    numeric(1) DEFAULT 0,
    impressao_automatica_producao numeric(1) DEFAULT 0,
    impressao_automatica_miudos   numeric(1) DEFAULT 0,
    impressao_automatica_tendal   numeric(1) DEFAULT 0,
    sql_carne_com_osso            text,
    utiliza_estocagem_producao    numeric(1) DEFAULT 0,
    utiliza_estocagem_miudos      numeric(1) DEFAULT 0,
    tipo_mov_industrializado      numeric(10),
    tara_carretilha               numeric(15,4) DEFAULT 0,
    tara_gancheira                numeric(15,4) DEFAULT 0,
    desmontar_pallet_ler_etq_exp  numeric(1) DEFAULT 0,
    imprime_lote_abate_testeira   numeric(1) DEFAULT 0,
    utiliza_controle_paradas      numeric(1) DEFAULT 0,
    id_motivo_estorno             numeric(10),
    utiliza_controle_producao     numeric(1) DEFAULT 0,
    id_tabela_pcp                 numeric(15)      -- the company's default production order
);

CREATE TABLE IF NOT EXISTS korva_pcp.parametro_numero_etiqueta (
    codigo_empresa       numeric(10) PRIMARY KEY REFERENCES korva_fis.empresa,
    formato_numero_caixa varchar(30),
    imprime_empresa      numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS korva_pec.parametros (
    codigo_empresa numeric(10) PRIMARY KEY REFERENCES korva_fis.empresa,
    habilitado_ue  numeric(1) DEFAULT 0
);
