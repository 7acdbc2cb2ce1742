-- Session-private tables. Oracle kept KORVA_SESSION and CLAUSULA_IN as temporary tables whose
-- rows only their own session sees; here each row carries its session's key and a view shows a
-- session only its own rows. Rows of sessions that have ended are purged on the next insert.
--
-- The functions below run as korva_sessao, which may read every session's statistics: they name
-- every relation with its schema and search pg_temp last, so that no caller's temporary object
-- stands in for a catalog view.

-- The key of the calling session: its server process and the moment it started (a process id
-- alone is reused). Runs as the owner so that it may read the session's start time also after
-- the session switched to a role of its own.
CREATE OR REPLACE FUNCTION korva.chave_sessao() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT pg_catalog.pg_backend_pid()::text || '@' || extract(epoch FROM a.backend_start)::text
      FROM pg_catalog.pg_stat_activity a
     WHERE a.pid = pg_catalog.pg_backend_pid()
$$;

CREATE OR REPLACE FUNCTION korva.sessoes_ativas() RETURNS SETOF text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT a.pid::text || '@' || extract(epoch FROM a.backend_start)::text
      FROM pg_catalog.pg_stat_activity a
     WHERE a.backend_type = 'client backend'
$$;

ALTER FUNCTION korva.chave_sessao() OWNER TO korva_sessao;
ALTER FUNCTION korva.sessoes_ativas() OWNER TO korva_sessao;
REVOKE ALL ON FUNCTION korva.chave_sessao(), korva.sessoes_ativas() FROM PUBLIC;
-- korva_estacao's functions read the server clock, which looks up the session's clock offset.
GRANT EXECUTE ON FUNCTION korva.chave_sessao() TO korva_user, korva_admin, korva_estacao;

CREATE TABLE IF NOT EXISTS korva.korva_session_linhas (
    sessao  text NOT NULL DEFAULT korva.chave_sessao(),
    name    varchar(100) NOT NULL,
    c_value varchar(4000),
    n_value numeric
);
CREATE INDEX IF NOT EXISTS korva_session_linhas_sessao ON korva.korva_session_linhas (sessao);

-- security_barrier: a caller's own conditions run only on its own rows, so neither a cheap
-- function nor an error in them can tell anything about another session's rows.
CREATE OR REPLACE VIEW korva.korva_session WITH (security_barrier) AS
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

CREATE OR REPLACE VIEW korva.clausula_in WITH (security_barrier) AS
    SELECT chave, numero, data, caracter
      FROM korva.clausula_in_linhas
     WHERE sessao = korva.chave_sessao();

CREATE OR REPLACE FUNCTION korva.purgar_sessoes_encerradas() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    EXECUTE format('DELETE FROM %I.%I WHERE sessao <> ALL (ARRAY(SELECT korva.sessoes_ativas()))',
                   TG_TABLE_SCHEMA, TG_TABLE_NAME);
    RETURN NULL;
END
$$;

ALTER FUNCTION korva.purgar_sessoes_encerradas() OWNER TO korva_sessao;
REVOKE ALL ON FUNCTION korva.purgar_sessoes_encerradas() FROM PUBLIC;

DROP TRIGGER IF EXISTS purgar_sessoes ON korva.korva_session_linhas;
CREATE TRIGGER purgar_sessoes BEFORE INSERT ON korva.korva_session_linhas
    FOR EACH STATEMENT EXECUTE FUNCTION korva.purgar_sessoes_encerradas();
DROP TRIGGER IF EXISTS purgar_sessoes ON korva.clausula_in_linhas;
CREATE TRIGGER purgar_sessoes BEFORE INSERT ON korva.clausula_in_linhas
    FOR EACH STATEMENT EXECUTE FUNCTION korva.purgar_sessoes_encerradas();

GRANT SELECT, INSERT, UPDATE, DELETE ON korva.korva_session, korva.clausula_in TO korva_user, korva_admin;

-- Only through the views: a session never reads another one's rows. The purge deletes by key.
REVOKE ALL ON korva.korva_session_linhas, korva.clausula_in_linhas FROM korva_user, korva_admin;
GRANT SELECT (sessao), DELETE ON korva.korva_session_linhas, korva.clausula_in_linhas TO korva_sessao;
