-- The demo plant (reinstalled from scratch by every demo run): two companies, one automated line of each kind, products, orders scheduled
-- around the day the demo is installed, pre-labels for long runs and the demo workstation's scale,
-- reader and printer. Never applied to a production database.

-- The role belongs to the whole cluster: another database may be creating it at this moment.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'operador') THEN
        CREATE ROLE operador LOGIN IN ROLE korva_user;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END
$$;

INSERT INTO korva_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj, sif) VALUES
    (1, 'Frigorífico Vale Verde Ltda', 'Vale Verde', '12.345.678/0001-90', 1234),
    (2, 'Carnes Serra Azul S.A.', 'Serra Azul', '98.765.432/0001-10', 4321);

-- Only the operator's login works in the plant: the station refuses a superuser.
INSERT INTO korva.usuario_empresa (usuario, codigo_empresa) VALUES
    ('OPERADOR', 1), ('OPERADOR', 2);

INSERT INTO korva.config_korva (utiliza_rendimento) VALUES (0);

INSERT INTO korva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao) VALUES
    (10, 1, 'Câmara fria 01 - resfriados'),
    (11, 1, 'Túnel de congelamento'),
    (20, 2, 'Câmara fria Serra Azul');

INSERT INTO korva_mat.parametro_materiais (codigo_empresa, dias_futuros_estoque) VALUES (1, 3), (2, 3);

INSERT INTO korva_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES
    (100, 'Entrada de produção', 'PRD'),
    (101, 'Reprocessamento', 'REP'),
    (102, 'Reclassificação', 'RCL');

-- Export layouts. The box label's statement takes the box's data from the label request and the
-- product; the error label's from the failure record whose number it carries. Layouts 1 and 3 are
-- ZPL templates; 2 (the Maminha's material) and 5 (the error labels of lines 01, 02 and 11, which
-- go through the spooler) are record layouts.
INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao, prefixo, extensao, tipo, id_idioma, ativo, novo_layout, sql,
                                  layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) VALUES
(1, 'Etiqueta de caixa 100x150 (ZPL)', 'ETQ', 'zpl', 'ZPL', 1, 1, 1,
$q$select p.codigo_produto as CODIGO, p.descricao as DESCRICAO, :NUMERO_CAIXA as CAIXA,
       to_char(:PESO_LIQUIDO::numeric, 'FM990D000') as PESO_LIQUIDO,
       to_char(coalesce(le.peso + le.tara_total, :PESO_BRUTO::numeric), 'FM990D000') as PESO_BRUTO,
       to_char(coalesce(le.tara_total, :TARA_CAIXA::numeric), 'FM990D000') as TARA,
       to_char(:DATA_PRODUCAO::timestamp, 'DD/MM/YYYY') as PRODUCAO,
       to_char(:DATA_VALIDADE::timestamp, 'DD/MM/YYYY') as VALIDADE, e.razao_social as EMPRESA, e.sif as SIF,
       :MAQUINA as MAQUINA
  from korva_ven.produto p
  join korva_fis.empresa e on e.codigo_empresa = :CODIGO_EMPRESA
  left join korva_pcp.lote_entrada le on le.numero_caixa = :NUMERO_CAIXA
 where p.codigo_produto = :CODIGO_PRODUTO::numeric$q$,
$z$^XA^CI28^PW812^LL1218
^FO40,40^A0N,40,40^FD<<EMPRESA>>^FS
^FO40,100^A0N,30,30^FDSIF <<SIF>>^FS
^FO40,180^A0N,60,60^FD<<DESCRICAO>>^FS
^FO40,280^A0N,40,40^FDCodigo: <<CODIGO>>^FS
^FO40,360^A0N,50,50^FDPeso liquido: <<PESO_LIQUIDO>> kg^FS
^FO40,430^A0N,40,40^FDPeso bruto: <<PESO_BRUTO>> kg  Tara: <<TARA>> kg^FS
^FO40,500^A0N,40,40^FDProducao: <<PRODUCAO>>  Validade: <<VALIDADE>>^FS
^FO40,600^BY3^BCN,150,Y,N,N^FD<<CAIXA>>^FS
^FO40,820^A0N,30,30^FDCaixa <<CAIXA>> - estacao <<MAQUINA>>^FS
^XZ$z$,
$z$^XA^CI28^PW1200^LL1800
^FO60,60^A0N,60,60^FD<<EMPRESA>>^FS
^FO60,150^A0N,45,45^FDSIF <<SIF>>^FS
^FO60,270^A0N,90,90^FD<<DESCRICAO>>^FS
^FO60,420^A0N,60,60^FDCodigo: <<CODIGO>>^FS
^FO60,540^A0N,75,75^FDPeso liquido: <<PESO_LIQUIDO>> kg^FS
^FO60,645^A0N,60,60^FDPeso bruto: <<PESO_BRUTO>> kg  Tara: <<TARA>> kg^FS
^FO60,750^A0N,60,60^FDProducao: <<PRODUCAO>>  Validade: <<VALIDADE>>^FS
^FO60,900^BY4^BCN,220,Y,N,N^FD<<CAIXA>>^FS
^FO60,1230^A0N,45,45^FDCaixa <<CAIXA>> - estacao <<MAQUINA>>^FS
^XZ$z$,
$z$^XA^CI28^PW2400^LL3600
^FO120,120^A0N,120,120^FD<<EMPRESA>>^FS
^FO120,300^A0N,90,90^FDSIF <<SIF>>^FS
^FO120,540^A0N,180,180^FD<<DESCRICAO>>^FS
^FO120,840^A0N,120,120^FDCodigo: <<CODIGO>>^FS
^FO120,1080^A0N,150,150^FDPeso liquido: <<PESO_LIQUIDO>> kg^FS
^FO120,1290^A0N,120,120^FDPeso bruto: <<PESO_BRUTO>> kg  Tara: <<TARA>> kg^FS
^FO120,1500^A0N,120,120^FDProducao: <<PRODUCAO>>  Validade: <<VALIDADE>>^FS
^FO120,1800^BY8^BCN,440,Y,N,N^FD<<CAIXA>>^FS
^FO120,2460^A0N,90,90^FDCaixa <<CAIXA>> - estacao <<MAQUINA>>^FS
^XZ$z$),
(2, 'Etiqueta de caixa 100x150 (registros, ZPL)', 'ETQ', 'zpl', 'ZPL', 1, 1, 0,
$q$select p.codigo_produto, p.descricao, e.razao_social as empresa, :NUMERO_CAIXA::text as numero_caixa,
       :PESO_LIQUIDO::numeric as peso, :DATA_PRODUCAO::timestamp as data_producao, :DATA_VALIDADE as data_validade
  from korva_ven.produto p
  join korva_fis.empresa e on e.codigo_empresa = :CODIGO_EMPRESA
 where p.codigo_produto = :CODIGO_PRODUTO::numeric$q$,
 NULL, NULL, NULL),
(3, 'Etiqueta de erro da linha automática (ZPL)', 'ERR', 'zpl', 'ZPL', 1, 1, 1,
$q$select pa.id_producao_automatica as REGISTRO, coalesce(pa.mensagem_erro, '') as MENSAGEM,
       coalesce(pa.id_pre_etiqueta::text, '-') as PRE_ETIQUETA, to_char(pa.data_criacao, 'DD/MM/YYYY HH24:MI:SS') as DATA
  from korva_pcp.producao_automatica pa
 where pa.id_producao_automatica = :NUMERO_CAIXA::numeric$q$,
$z$^XA^CI28^PW812^LL609
^FO40,40^A0N,50,50^FDCAIXA COM ERRO^FS
^FO40,110^A0N,30,30^FB730,4,0,L^FD<<MENSAGEM>>^FS
^FO40,280^A0N,30,30^FDPre-etiqueta: <<PRE_ETIQUETA>>^FS
^FO40,330^A0N,30,30^FD<<DATA>>^FS
^FO40,400^BY2^BCN,100,Y,N,N^FD<<REGISTRO>>^FS
^XZ$z$,
$z$^XA^CI28^PW1200^LL900
^FO60,60^A0N,75,75^FDCAIXA COM ERRO^FS
^FO60,165^A0N,45,45^FB1080,4,0,L^FD<<MENSAGEM>>^FS
^FO60,420^A0N,45,45^FDPre-etiqueta: <<PRE_ETIQUETA>>^FS
^FO60,495^A0N,45,45^FD<<DATA>>^FS
^FO60,600^BY3^BCN,150,Y,N,N^FD<<REGISTRO>>^FS
^XZ$z$,
$z$^XA^CI28^PW2400^LL1800
^FO120,120^A0N,150,150^FDCAIXA COM ERRO^FS
^FO120,330^A0N,90,90^FB2160,4,0,L^FD<<MENSAGEM>>^FS
^FO120,840^A0N,90,90^FDPre-etiqueta: <<PRE_ETIQUETA>>^FS
^FO120,990^A0N,90,90^FD<<DATA>>^FS
^FO120,1200^BY6^BCN,300,Y,N,N^FD<<REGISTRO>>^FS
^XZ$z$),
(5, 'Etiqueta de erro da linha automática (registros, ZPL)', 'ERR', 'zpl', 'ZPL', 1, 1, 0,
$q$select pa.id_producao_automatica as registro, coalesce(pa.mensagem_erro, '') as mensagem,
       coalesce(pa.id_pre_etiqueta::text, '-') as pre_etiqueta, pa.data_criacao as data
  from korva_pcp.producao_automatica pa
 where pa.id_producao_automatica = :NUMERO_CAIXA::numeric$q$,
 NULL, NULL, NULL);

-- The record layouts write one ZPL command line per record, in the printer's code page 1252 (^CI27):
-- the port gets the lines joined, the spooler the file as it is.
INSERT INTO korva_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES
    (1, 2, 1, 0), (2, 2, 2, 0), (3, 2, 3, 0), (4, 2, 4, 1), (5, 2, 5, 0), (6, 2, 6, 0), (7, 2, 7, 0), (8, 2, 8, 0),
    (11, 5, 1, 0), (12, 5, 2, 0), (13, 5, 3, 0), (14, 5, 4, 0), (15, 5, 5, 0), (16, 5, 6, 0);
INSERT INTO korva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, formato, tamanho,
                                        conteudo, elimina_espaco_vazio) VALUES
    (1, 1, 1, 'Início', 'C', NULL, NULL, '^XA^CI27^PW812^LL1218', 0),
    (2, 2, 1, 'Empresa', 'C', NULL, NULL, '^FO40,40^A0N,40,40^FD', 0),
    (3, 2, 2, 'Empresa', 'V', NULL, NULL, 'EMPRESA', 1),
    (4, 2, 3, 'Empresa', 'C', NULL, NULL, '^FS', 0),
    (5, 3, 1, 'Descrição', 'C', NULL, NULL, '^FO40,140^A0N,60,60^FD', 0),
    (6, 3, 2, 'Descrição', 'V', NULL, NULL, 'DESCRICAO', 1),
    (7, 3, 3, 'Descrição', 'C', NULL, NULL, '^FS', 0),
    (8, 4, 1, 'Código', 'C', NULL, 30, '^FO40,240^A0N,40,40^FDCodigo:', 0),
    (9, 4, 2, 'Código', 'V', 'FM000000000', 9, 'CODIGO_PRODUTO', 0),
    (10, 4, 3, 'Código', 'C', NULL, 3, '^FS', 0),
    (11, 5, 1, 'Peso', 'C', NULL, NULL, '^FO40,320^A0N,50,50^FDPeso liquido: ', 0),
    (12, 5, 2, 'Peso', 'V', 'FM990D000', NULL, 'PESO', 0),
    (13, 5, 3, 'Peso', 'C', NULL, NULL, ' kg^FS', 0),
    (14, 6, 1, 'Datas', 'C', NULL, NULL, '^FO40,400^A0N,40,40^FDProducao: ', 0),
    (15, 6, 2, 'Datas', 'V', 'DD/MM/YYYY', NULL, 'DATA_PRODUCAO', 0),
    (16, 6, 3, 'Datas', 'C', NULL, NULL, '  Validade: ', 0),
    (17, 6, 4, 'Datas', 'V', 'DD/MM/YYYY', NULL, 'DATA_VALIDADE', 0),
    (18, 6, 5, 'Datas', 'C', NULL, NULL, '^FS', 0),
    (19, 7, 1, 'Caixa', 'C', NULL, NULL, '^FO40,500^BY3^BCN,150,Y,N,N^FD', 0),
    (20, 7, 2, 'Caixa', 'V', NULL, NULL, 'NUMERO_CAIXA', 1),
    (21, 7, 3, 'Caixa', 'C', NULL, NULL, '^FS', 0),
    (22, 8, 1, 'Fim', 'C', NULL, NULL, '^XZ', 0),
    (31, 11, 1, 'Início', 'C', NULL, NULL, '^XA^CI27^PW812^LL609', 0),
    (32, 11, 2, 'Título', 'C', NULL, NULL, '^FO40,40^A0N,50,50^FDCAIXA COM ERRO^FS', 0),
    (33, 12, 1, 'Mensagem', 'C', NULL, NULL, '^FO40,110^A0N,30,30^FB730,4,0,L^FD', 0),
    (34, 12, 2, 'Mensagem', 'V', NULL, NULL, 'MENSAGEM', 1),
    (35, 12, 3, 'Mensagem', 'C', NULL, NULL, '^FS', 0),
    (36, 13, 1, 'Pré-etiqueta', 'C', NULL, NULL, '^FO40,280^A0N,30,30^FDPre-etiqueta: ', 0),
    (37, 13, 2, 'Pré-etiqueta', 'V', NULL, NULL, 'PRE_ETIQUETA', 1),
    (38, 13, 3, 'Pré-etiqueta', 'C', NULL, NULL, '^FS', 0),
    (39, 14, 1, 'Data', 'C', NULL, NULL, '^FO40,330^A0N,30,30^FD', 0),
    (40, 14, 2, 'Data', 'V', 'DD/MM/YYYY HH24:MI:SS', NULL, 'DATA', 0),
    (41, 14, 3, 'Data', 'C', NULL, NULL, '^FS', 0),
    (42, 15, 1, 'Registro', 'C', NULL, NULL, '^FO40,400^BY2^BCN,100,Y,N,N^FD', 0),
    (43, 15, 2, 'Registro', 'V', 'FM9999999990', NULL, 'REGISTRO', 0),
    (44, 15, 3, 'Registro', 'C', NULL, NULL, '^FS', 0),
    (45, 16, 1, 'Fim', 'C', NULL, NULL, '^XZ', 0);

INSERT INTO korva_mat.material (codigo_material, descricao, codigo_almoxarifado, id_layout_exp) VALUES
    (1001, 'Cortes bovinos resfriados', 10, 1),
    (1002, 'Miúdos bovinos congelados', 11, 1),
    (1003, 'Cortes suínos resfriados', 20, 1),
    (1004, 'Cortes bovinos - etiqueta de registros', 10, 2);

INSERT INTO korva_ven.embalagem (id_embalagem, descricao, peso, utiliza_embalagem_plastica, peso_embalagem_plastica, peso_por_peca) VALUES
    (1, 'Caixa de papelão 60x40x15', 0.850, 0, 0, 0.010),
    (2, 'Caixa plástica retornável', 0.300, 1, 0.050, 0),
    (3, 'Caixa de papelão 40x30x12', 0.600, 0, 0, 0.008);

INSERT INTO korva_ven.linha (id_linha, descricao, origem) VALUES (1, 'Bovinos', 'P'), (2, 'Suínos', 'P');

INSERT INTO korva_pcp.familia (id_familia, descricao) VALUES (1, 'Bovinos'), (2, 'Suínos');
INSERT INTO korva_pcp.grupo (id_grupo, descricao, id_familia) VALUES
    (1, 'Traseiro bovino', 1), (2, 'Dianteiro bovino', 1), (3, 'Miúdos bovinos', 1), (4, 'Cortes suínos', 2);

INSERT INTO korva_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_barra, id_linha, id_grupo,
        codigo_material, codigo_almoxarifado, id_embalagem, quantidade_embalagem, especie_volume, peso_liquido, peso_bruto,
        tara_producao, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo,
        tipo_classificacao, utiliza_gancheira, tara_gancheira, tara_carretilha, dias_validade, calcula_validade_sobre) VALUES
    (100, 101010, 'Picanha bovina resfriada',       '7891234101010', 1, 1, 1001, 10, 1, 1, 'CX', 18.000, 19.200, 0, 0, NULL, 0, 0, NULL, 0, 0, 0, 30, 'E'),
    (101, 101020, 'Contrafilé bovino resfriado',    '7891234101020', 1, 1, 1001, 10, 1, 1, 'CX', 20.000, 21.000, 0, 0, NULL, 0, 0, NULL, 0, 0, 0, 30, 'E'),
    (102, 101030, 'Alcatra bovina peso padrão',     '7891234101030', 1, 1, 1001, 10, 3, 1, 'CX', 10.000, 10.800, 0, 1, 'V', 0.200, 0.300, NULL, 0, 0, 0, 30, 'E'),
    (103, 102010, 'Acém bovino resfriado',          '7891234102010', 1, 2, 1001, 10, 1, 1, 'CX', 25.000, 26.000, 0, 0, NULL, 0, 0, NULL, 0, 0, 0, 30, 'E'),
    (104, 103010, 'Fígado bovino congelado',        '7891234103010', 1, 3, 1002, 11, 2, 1, 'CX', 12.000, 12.600, 0, 0, NULL, 0, 0, NULL, 0, 0, 0, 365, 'E'),
    (105, 101040, 'Maminha bovina resfriada',       '7891234101040', 1, 1, 1004, 10, 3, 1, 'CX',  8.000,  8.700, 0, 0, NULL, 0, 0, NULL, 0, 0, 0, 30, 'E'),
    (106, 201010, 'Costela suína resfriada',        '7891234201010', 2, 4, 1003, 20, 1, 1, 'CX', 15.000, 16.000, 0, 0, NULL, 0, 0, NULL, 0, 0, 0, 20, 'E'),
    (107, 201020, 'Meia carcaça suína na carretilha','7891234201020', 2, 4, 1003, 20, 1, 1, 'UN', 28.000, 30.500, 0, 0, NULL, 0, 0, 'CCO', 1, 1.200, 0.800, 15, 'E');

INSERT INTO korva_ven.produto_pcp (sequencial_produto, id_idioma, descricao)
SELECT sequencial_produto, 1, descricao FROM korva_ven.produto;
INSERT INTO korva_ven.produto_pcp (sequencial_produto, id_idioma, descricao) VALUES
    (100, 3, 'Chilled beef rump cap'), (101, 3, 'Chilled beef striploin'), (104, 2, 'Hígado bovino congelado');

-- Destinations: the domestic market without lots; exports with separation lots, one with sampling.
INSERT INTO korva_pec.destino_abate (id_destino_abate, descricao, sigla, mercado_interno, tipo_destino, modelo_rastreabilidade,
        utiliza_controle_peca, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote,
        utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote,
        qtde_caixa_coleta_lote, controle_lote_por_op) VALUES
    (1, 'Mercado interno', 'MI', 1, 'D', 'N', 0, 0, 0, NULL, 1, 0, 0, 0, 0, 0, 0),
    (2, 'Exportação União Europeia', 'UE', 0, 'E', 'S', 0, 1, 500, 'DDMMAA-PPPPPP-SSS', 0.0416667, 1, 1, 1, 1, 2, 0),
    (3, 'Exportação China', 'CN', 0, 'E', 'B', 0, 1, 800, 'AAAAMMDD-SSSS', 0.0416667, 0, 0, 0, 0, 0, 0);

INSERT INTO korva_ven.ordem_venda (id_ordem_venda, codigo_empresa, codigo_cliente, data_emissao, id_destino_abate) VALUES
    (5001, 1, 7001, current_date, 1),
    (5002, 1, 7002, current_date, 2),
    (5003, 1, 7003, current_date, 3);

INSERT INTO korva_pcp.processo (id_processo, descricao) VALUES (1, 'Desossa'), (2, 'Embalagem secundária'), (3, 'Miúdos');

-- The lines: one of each kind of conveyor, an inactive one, and a line of the second company.
INSERT INTO korva_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, utiliza_esteira_automatizada,
        fornecedor_esteira_automat, tipo_processo, codigo_fabrica, codigo_almoxarifado_producao, id_layout_pre_etq_erro,
        imprime_etiqueta_erro, timeout_pesagem, host_automatizacao, port_automatizacao) VALUES
    (1, 1, 'Linha 01 - Desossa (leitor serial e balança)', 1, 1, 'Serial', 'D', 7, 10, 5, 1, 7000, NULL, NULL),
    (2, 1, 'Linha 02 - Esteira Aplipack',                 1, 1, 'Aplipack', 'D', 7, 10, 5, 1, 7000, '127.0.0.1', 9101),
    (3, 1, 'Linha 03 - Esteira Torfresma',                1, 1, 'Torfresma', 'D', 7, 10, 3, 0, 7000, NULL, 9102),
    (4, 1, 'Linha 04 - Esteira Asuan (CLP)',              1, 1, 'Asuan', 'D', 7, 10, 3, 1, 7000, NULL, NULL),
    (5, 1, 'Linha 05 - Miúdos (desativada)',              0, 1, 'Serial', 'M', 7, 11, 3, 0, 7000, NULL, NULL),
    (6, 2, 'Linha 11 - Suínos Serra Azul',                1, 1, 'Serial', 'D', 12, 20, 5, 1, 7000, NULL, NULL);

INSERT INTO korva_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia,
        pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, codigo_almoxarifado) VALUES
    (1, 1, 1, 1, 'A', 'M', 'DESOSSA', 1, NULL),
    (2, 2, 1, 1, 'A', 'M', 'DESOSSA', 1, NULL),
    (3, 3, 1, 1, 'A', 'M', 'DESOSSA', 1, NULL),
    (4, 4, 1, 1, 'A', 'M', 'DESOSSA', 1, NULL),
    (5, 5, 3, 1, 'A', 'M', 'MIUDOS', 1, NULL),
    (6, 6, 1, 1, 'A', 'M', 'DESOSSA', 1, NULL);

INSERT INTO korva_pcp.usuario_linha_producao (usuario, id_linha_producao)
SELECT 'OPERADOR', l FROM generate_series(1, 6) l;

INSERT INTO korva_pcp.parametros (codigo_empresa, producao, reprocessamento, reclassificacao, hora_inicio_dia,
        tara_carretilha, tara_gancheira, utiliza_controle_producao, informar_layout_reprocesso) VALUES
    (1, 100, 101, 102, '05:00', 0.500, 1.000, 0, 0),
    (2, 100, 101, 102, '05:00', 0.500, 1.000, 0, 0);

INSERT INTO korva_pcp.parametro_numero_etiqueta (codigo_empresa, formato_numero_caixa, imprime_empresa) VALUES
    (1, NULL, 1), (2, '0000000000', 0);

INSERT INTO korva_pec.parametros (codigo_empresa, habilitado_ue) VALUES (1, 1), (2, 0);

-- Orders: for every active line and every day from yesterday to 30 days ahead, one order with an
-- item per product of the line's family; priorities alternate so the ranking shows. Large planned
-- quantities keep the items open through long demo runs, except the small Maminha item of line 1,
-- which closes after a few boxes.
INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, descricao, id_linha_producao, data_programacao,
        prioridade, situacao, operacao, origem, id_familia)
SELECT l.id_linha_producao * 100000 + d + 1, l.codigo_empresa,
       'OP ' || to_char(current_date + d, 'DD/MM') || ' ' || l.descricao,
       l.id_linha_producao, current_date + d, 1 + (d + 2) % 2, 'A', 'P', 'P',
       CASE WHEN l.codigo_empresa = 2 THEN 2 ELSE 1 END
  FROM korva_pcp.linha_producao l, generate_series(-1, 30) d
 WHERE l.ativa = 1;

INSERT INTO korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao,
        id_processo, id_ordem_venda, tipo_unidade_medida, quantidade_produzir, tolerancia, qtd_minima_pecas, qtd_maxima_pecas,
        limite_minimo_peso, limite_maximo_peso, dias_validade, data_producao, data_etiqueta, id_idioma)
SELECT t.id_tabela_pcp * 10 + (p.sequencial_produto - 99), t.id_tabela_pcp, p.sequencial_produto, 'A', 1,
       1, CASE p.sequencial_produto WHEN 101 THEN 5002 WHEN 103 THEN 5003 ELSE 5001 END,
       'K', CASE WHEN p.sequencial_produto = 105 AND t.id_linha_producao = 1 THEN 40 ELSE 100000 END, 5,
       1, 40, p.peso_liquido * 0.7, p.peso_liquido * 1.5, NULL, NULL, t.data_programacao, 1
  FROM korva_pcp.tabela_pcp t
  JOIN korva_ven.produto p ON (t.codigo_empresa = 1 AND p.id_linha = 1) OR (t.codigo_empresa = 2 AND p.id_linha = 2);

-- The company's default order: the first candidate whatever the day.
INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, descricao, id_linha_producao, data_programacao,
        prioridade, situacao, operacao, origem, id_familia) VALUES
    (900001, 1, 'OP padrão Vale Verde - linha 01', 1, NULL, 9, 'A', 'P', 'P', 1);
INSERT INTO korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao,
        id_processo, id_ordem_venda, tipo_unidade_medida, quantidade_produzir, tolerancia, qtd_minima_pecas, qtd_maxima_pecas,
        id_idioma)
SELECT 9000010 + (p.sequencial_produto - 99), 900001, p.sequencial_produto, 'A', 1, 1, 5001, 'K', 1000000, 0, 1, 40, 1
  FROM korva_ven.produto p WHERE p.id_linha = 1;
UPDATE korva_pcp.parametros SET id_tabela_pcp = 900001 WHERE codigo_empresa = 1;

INSERT INTO korva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp, data_inicio, situacao)
SELECT row_number() OVER (), t.id_tabela_pcp, t.data_programacao + time '05:00', 'A'
  FROM korva_pcp.tabela_pcp t WHERE t.data_programacao <= current_date;

-- Pre-labels: 1,200 per line, numbered 10<line><7 digits>, products in turn; the last ten of each
-- line are samples not yet collected. The Aplipack server sends 7-digit box numbers, so its
-- line's pre-labels are numbered 2000001 onwards.
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT CASE WHEN l.fornecedor_esteira_automat = 'Aplipack' THEN 2000000 + n
            ELSE 1000000000 + l.id_linha_producao * 10000000 + n END, l.id_linha_producao,
       (SELECT p.sequencial_produto FROM korva_ven.produto p
         WHERE p.id_linha = CASE WHEN l.codigo_empresa = 2 THEN 2 ELSE 1 END
         ORDER BY p.sequencial_produto
        OFFSET (n - 1) % (SELECT count(*) FROM korva_ven.produto p2
                           WHERE p2.id_linha = CASE WHEN l.codigo_empresa = 2 THEN 2 ELSE 1 END) LIMIT 1),
       korva.sysdate(), CASE WHEN n > 1190 THEN 'S' ELSE 'N' END
  FROM korva_pcp.linha_producao l, generate_series(1, 1200) n;

-- Scale models and the demo workstation ESTACAO01 (the demo sets ClientName to it): a serial scale
-- and a network scale, the serial reader, the label printer and the controller's tags.
INSERT INTO korva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, posicao_inicio_seq_pesagem,
        tamanho_seq_pesagem) VALUES
    (1, 'Toledo 9091', 'G', 0, 0, 0),
    (2, 'Filizola BP-15 (rede)', 'G', 0, 0, 0);

INSERT INTO korva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca, porta, bits_segundos, bits_dados,
        bits_parada, paridade, controle_fluxo, inicio_string, fim_string, posicoes_peso, tamanho_string, numero_decimais,
        posicoes_estab, caracter_estab, caracter_zerada, utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao,
        quantidade_verificacao_peso, sleep, porta_leitor, tipo_leitor, string_inicio_leitor, string_fim_leitor,
        bits_segundos_leitor, bits_dados_leitor, bits_parada_leitor, paridade_leitor, controle_fluxo_leitor,
        terminal_sem_porta_serial, porta_impressora_1, resolucao_impressora_zebra, usa_spool_impressao_etiqueta,
        plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, plc_tag_write_item1)
SELECT 10 + e, e, 'ESTACAO01', 'Toledo 9091', '/tmp/korva-demo/balanca', 9600, 8,
       1, 'Nenhum', 'Nenhum', 2, 13, 2, 6, 3,
       1, 'S', 'M', 1, 1,
       3, 20, '/tmp/korva-demo/leitor', 'Código de barras', chr(2), chr(13),
       9600, 8, 1, 'Nenhum', 'Nenhum',
       0, '127.0.0.1:9100', '1', 0,
       'Modbus', '127.0.0.1:1502', 'IDENTIFICADOR', 'DADOS', 'PRONTO'
  FROM generate_series(1, 2) e;

INSERT INTO korva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, descricao_balanca,
        padrao, comunicacao, porta, ip, ip_porta, tamanho_buffer) VALUES
    (101, 11, 1, 'Balança da linha (serial)', 1, 'S', '/tmp/korva-demo/balanca', NULL, NULL, 0),
    (102, 11, 2, 'Balança de conferência (rede)', 0, 'I', NULL, '127.0.0.1', 9103, 200),
    (201, 12, 1, 'Balança da linha (serial)', 1, 'S', '/tmp/korva-demo/balanca', NULL, NULL, 0);
