-- The pace a production line is built for, in boxes per minute: the station's panel draws the
-- line's boxes against it and takes the time the line allows between two boxes from it. Null: the
-- line's pace is not known, and nothing is drawn against it.
ALTER TABLE korva_pcp.linha_producao
    ADD COLUMN IF NOT EXISTS ritmo_nominal numeric(7,2) CHECK (ritmo_nominal > 0);
