-- Companies a user may work for, materials, warehouses and movement types.

ALTER TABLE korva_fis.empresa ADD COLUMN IF NOT EXISTS sif numeric(6);

-- The companies each login may work for; KORVA.EMPRESAS_PERMITIDAS shows the session's own.
CREATE TABLE IF NOT EXISTS korva.usuario_empresa (
    usuario        varchar(30) NOT NULL,
    codigo_empresa numeric(10) NOT NULL REFERENCES korva_fis.empresa,
    PRIMARY KEY (usuario, codigo_empresa)
);

CREATE OR REPLACE VIEW korva.empresas_permitidas AS
    SELECT e.codigo_empresa, e.razao_social
      FROM korva_fis.empresa e
     WHERE EXISTS (SELECT 1 FROM korva.usuario_empresa u
                    WHERE u.usuario = korva.usuario() AND u.codigo_empresa = e.codigo_empresa);

CREATE TABLE IF NOT EXISTS korva_mat.almoxarifado (
    codigo_almoxarifado numeric(10) PRIMARY KEY,
    codigo_empresa      numeric(10) NOT NULL REFERENCES korva_fis.empresa,
    descricao           varchar(100)
);

CREATE TABLE IF NOT EXISTS korva_mat.parametro_materiais (
    codigo_empresa       numeric(10) PRIMARY KEY REFERENCES korva_fis.empresa,
    dias_futuros_estoque numeric(5) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS korva_mat.material (
    codigo_material     numeric(15) PRIMARY KEY,
    descricao           varchar(150),
    codigo_almoxarifado numeric(10) REFERENCES korva_mat.almoxarifado,
    id_layout_exp       numeric(10) REFERENCES korva_ven.layout_exp
);

CREATE TABLE IF NOT EXISTS korva_mat.tipo_movimentacao (
    codigo_tipo_movimentacao numeric(10) PRIMARY KEY,
    descricao                varchar(100),
    codigo_especie           varchar(5)
);
