-- Session-private tables. Oracle kept KORVA_SESSION and CLAUSULA_IN as temporary tables whose
-- rows only their own session sees; here each row carries its session's key and a view shows a
-- session only its own rows. Rows of sessions that have ended are purged on the next insert.

-- The key of the calling session: its server process and the moment it started (a process id
-- alone is reused). Runs as the owner so that it may read the session's start time.
CREATE OR REPLACE FUNCTION korva.chave_sessao() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog
AS $$
    SELECT pg_backend_pid()::text || '@' || extract(epoch FROM a.backend_start)::text
      FROM pg_stat_activity a
     WHERE a.pid = pg_backend_pid()
$$;

CREATE OR REPLACE FUNCTION korva.sessoes_ativas() RETURNS SETOF text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog
AS $$
    SELECT a.pid::text || '@' || extract(epoch FROM a.backend_start)::text
      FROM pg_stat_activity a
     WHERE a.backend_type = 'client backend'
$$;

CREATE TABLE IF NOT EXISTS korva.korva_session_linhas (
    sessao  text NOT NULL DEFAULT korva.chave_sessao(),
    name    varchar(100) NOT NULL,
    c_value varchar(4000),
    n_value numeric
);
CREATE INDEX IF NOT EXISTS korva_session_linhas_sessao ON korva.korva_session_linhas (sessao);

CREATE OR REPLACE VIEW korva.korva_session AS
    SELECT name, c_value, n_value
      FROM korva.korva_session_linhas
     WHERE sessao = korva.chave_sessao();

CREATE TABLE IF NOT EXISTS korva.clausula_in_linhas (
    sessao   text NOT NULL DEFAULT korva.chave_sessao(),
    chave    integer NOT NULL,
    numero   numeric,
    data     timestamp,
    caracter varchar(4000)
);
CREATE INDEX IF NOT EXISTS clausula_in_linhas_sessao_chave ON korva.clausula_in_linhas (sessao, chave);

CREATE OR REPLACE VIEW korva.clausula_in AS
    SELECT chave, numero, data, caracter
      FROM korva.clausula_in_linhas
     WHERE sessao = korva.chave_sessao();

CREATE OR REPLACE FUNCTION korva.purgar_sessoes_encerradas() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $$
BEGIN
    EXECUTE format('DELETE FROM %I.%I WHERE sessao <> ALL (ARRAY(SELECT korva.sessoes_ativas()))',
                   TG_TABLE_SCHEMA, TG_TABLE_NAME);
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS purgar_sessoes ON korva.korva_session_linhas;
CREATE TRIGGER purgar_sessoes BEFORE INSERT ON korva.korva_session_linhas
    FOR EACH STATEMENT EXECUTE FUNCTION korva.purgar_sessoes_encerradas();
DROP TRIGGER IF EXISTS purgar_sessoes ON korva.clausula_in_linhas;
CREATE TRIGGER purgar_sessoes BEFORE INSERT ON korva.clausula_in_linhas
    FOR EACH STATEMENT EXECUTE FUNCTION korva.purgar_sessoes_encerradas();

GRANT SELECT, INSERT, UPDATE, DELETE ON korva.korva_session, korva.clausula_in TO korva_user;

-- Only through the views: a session never reads another one's rows.
REVOKE ALL ON korva.korva_session_linhas, korva.clausula_in_linhas FROM korva_user;
