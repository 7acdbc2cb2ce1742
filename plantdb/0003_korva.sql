-- Session settings, the current company, the server clock and the login name.

-- Oracle's SYSDATE: the server's local date and time to the second. The setting
-- korva.deslocamento_relogio (an interval) shifts one session's clock, as a test needs.
CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0)
    LANGUAGE sql STABLE
AS $$
    SELECT (localtimestamp
            + coalesce(nullif(current_setting('korva.deslocamento_relogio', true), '')::interval, interval '0'))
           ::timestamp(0)
$$;

-- Oracle's USER: the login of the session (not a role it switched to), in upper case as the
-- suite's tables store user names.
CREATE OR REPLACE FUNCTION korva.usuario() RETURNS text
    LANGUAGE sql STABLE
AS $$ SELECT upper(session_user::text) $$;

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
