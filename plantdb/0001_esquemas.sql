-- Schemas of the plant database, the suite's roles and Oracle's one-row table.
--
-- korva_user   the operator: reads the plant's data and writes only what the station and its label
--              job record at run time (granted table by table at the end of 0013_pacotes.sql).
-- korva_admin  the plant's administrator: changes settings, layouts, lines, scales, error wording,
--              clock offsets and sequences.
-- korva_sessao owns the session functions of 0002_sessao.sql: reads other sessions' statistics and
--              purges the rows of ended sessions, nothing else.
-- korva_estacao owns the two functions through which an operator's station stamps a layout as used
--              and stores the port on which it found its scale: just those two column updates.
-- None of them logs in; the two owners are never granted to anyone.

DO $$
DECLARE
    r text;
BEGIN
    -- Roles belong to the whole cluster: another database may be creating one at this moment.
    FOREACH r IN ARRAY ARRAY['korva_user', 'korva_admin', 'korva_sessao', 'korva_estacao'] LOOP
        BEGIN
            IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
                EXECUTE format('CREATE ROLE %I NOLOGIN', r);
            END IF;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
    END LOOP;
END
$$;

GRANT pg_read_all_stats TO korva_sessao;

CREATE SCHEMA IF NOT EXISTS korva;
CREATE SCHEMA IF NOT EXISTS korva_pcp;
CREATE SCHEMA IF NOT EXISTS korva_ven;
CREATE SCHEMA IF NOT EXISTS korva_fis;
CREATE SCHEMA IF NOT EXISTS korva_mat;
CREATE SCHEMA IF NOT EXISTS korva_pec;

-- Oracle's DUAL, so that "select ... from dual" reads as it always did.
CREATE OR REPLACE VIEW public.dual AS SELECT 'X'::varchar(1) AS dummy;
GRANT SELECT ON public.dual TO PUBLIC;

-- Every table created later by the installer is readable by the operator and changeable by the
-- administrator; sequences are the administrator's (the operator gets nextval on the ones it draws).
-- Functions keep PostgreSQL's default: everyone may run them, with their own rights.
DO $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['korva', 'korva_pcp', 'korva_ven', 'korva_fis', 'korva_mat', 'korva_pec'] LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO korva_user, korva_admin', s);
        EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT ON TABLES TO korva_user', s);
        EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO korva_admin', s);
        EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO korva_admin', s);
    END LOOP;
END
$$;
GRANT USAGE ON SCHEMA korva TO korva_sessao;
GRANT USAGE ON SCHEMA korva, korva_ven, korva_pcp TO korva_estacao;
