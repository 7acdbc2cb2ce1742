-- Session settings, the current company, the server clock and the login name.

-- Offsets of the server clock, for one session (its korva.chave_sessao() key) or for every session
-- of one login (as korva.usuario() names it), as a test needs. Only the administrator sets them: a
-- session that could move its own clock could date its records at will.
CREATE TABLE IF NOT EXISTS korva.deslocamento_relogio (
    sessao       text UNIQUE,
    usuario      varchar(30) UNIQUE,
    deslocamento interval NOT NULL,
    CHECK ((sessao IS NULL) <> (usuario IS NULL))
);
GRANT SELECT ON korva.deslocamento_relogio TO PUBLIC;

-- Oracle's USER: the login of the session (not a role it switched to), in upper case as the
-- suite's tables store user names.
CREATE OR REPLACE FUNCTION korva.usuario() RETURNS text
    LANGUAGE sql STABLE
AS $$ SELECT upper(session_user::text) $$;

-- Oracle's SYSDATE: the server's local date and time to the second, shifted by the session's
-- offset, else by its login's. The session key is only computed while some offset exists.
CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0)
    LANGUAGE sql STABLE
AS $$
    SELECT (localtimestamp
            + coalesce((SELECT d.deslocamento FROM korva.deslocamento_relogio d
                         WHERE d.sessao = korva.chave_sessao() OR d.usuario = korva.usuario()
                         ORDER BY d.sessao IS NULL
                         LIMIT 1),
                       interval '0'))
           ::timestamp(0)
$$;

-- KORVA.SET_NLS_PARAMETERS: dates read and written day first, as the plant's clients use them.
CREATE OR REPLACE FUNCTION korva.set_nls_parameters() RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('datestyle', 'ISO, DMY', false);
END
$$;

-- KORVA.PKG_KORVA.SET_EMPRESA / GET_EMPRESA: one current company per session.
CREATE OR REPLACE FUNCTION korva.pkg_korva_set_empresa(p_empresa numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('pkg_korva.v_empresa', coalesce(p_empresa::text, ''), false);
END
$$;

CREATE OR REPLACE FUNCTION korva.pkg_korva_get_empresa() RETURNS numeric
    LANGUAGE sql STABLE
AS $$ SELECT nullif(current_setting('pkg_korva.v_empresa', true), '')::numeric $$;

CREATE TABLE IF NOT EXISTS korva_fis.empresa (
    codigo_empresa numeric(10) PRIMARY KEY,
    razao_social   varchar(150) NOT NULL,
    nome_fantasia  varchar(100),
    cnpj           varchar(18),
    logotipo       bytea
);

-- System-wide settings: one row, one column per setting.
CREATE TABLE IF NOT EXISTS korva.config_korva (
    utiliza_rendimento numeric(1) DEFAULT 0
);
