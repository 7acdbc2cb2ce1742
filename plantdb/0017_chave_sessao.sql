-- The connection key is read in nearly every statement of a box (the key lists, the per-connection
-- settings, the server clock). Read from the backend's own statistics entry instead of the
-- pg_stat_activity view, in PL/pgSQL, which keeps its plan per connection: the same key, at a
-- fraction of the cost.
CREATE OR REPLACE FUNCTION korva.chave_sessao() RETURNS text
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RETURN pg_catalog.pg_backend_pid()::text || '@' ||
           extract(epoch FROM (SELECT a.backend_start
                                 FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a))::text;
END
$$;

CREATE OR REPLACE FUNCTION korva.sessoes_ativas() RETURNS SETOF text
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RETURN QUERY
        SELECT a.pid::text || '@' || extract(epoch FROM a.backend_start)::text
          FROM pg_catalog.pg_stat_get_activity(NULL) a
         WHERE a.backend_type = 'client backend';
END
$$;
