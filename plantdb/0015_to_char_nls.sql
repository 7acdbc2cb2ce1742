-- TO_CHAR(number, format, 'NLS_NUMERIC_CHARACTERS=''dg''') of the record layouts' number fields: the
-- format's D prints the decimal character d and its G the group character g, whatever the server's
-- lc_numeric; "." and "," print themselves, and so does quoted text.

CREATE OR REPLACE FUNCTION korva.to_char(p_valor numeric, p_formato text, p_nls text) RETURNS text
    LANGUAGE plpgsql STABLE STRICT
    SET search_path = pg_catalog, pg_temp
    -- D and G then give "." and ",", which are exchanged below.
    SET lc_numeric = 'C'
AS $$
DECLARE
    v_nls text[] := regexp_match(p_nls, '^\s*NLS_NUMERIC_CHARACTERS\s*=\s*''(.)(.)''\s*$', 'i');
    v_formato text := '';
    v_de text := '';
    v_para text := '';
    v_aspas boolean := false;
    v_decimal boolean := false;
    v_grupo boolean := false;
    v_c text;
    v_i integer := 1;
BEGIN
    IF v_nls IS NULL THEN
        RAISE EXCEPTION 'parâmetro NLS inválido: %', p_nls USING ERRCODE = 'invalid_parameter_value';
    END IF;
    WHILE v_i <= length(p_formato) LOOP
        v_c := substr(p_formato, v_i, 1);
        IF v_aspas AND v_c = '\' AND substr(p_formato, v_i + 1, 1) = '"' THEN
            v_formato := v_formato || '\"';
            v_i := v_i + 1;
        ELSIF v_c = '"' THEN
            v_aspas := NOT v_aspas;
            v_formato := v_formato || v_c;
        ELSIF v_aspas THEN
            -- A private character stands for the quoted one until the separators are in place.
            v_formato := v_formato || chr(57344 + length(v_de));
            v_de := v_de || chr(57344 + length(v_de));
            v_para := v_para || v_c;
        ELSIF upper(substr(p_formato, v_i, 2)) = 'SG' THEN
            v_formato := v_formato || substr(p_formato, v_i, 2);
            v_i := v_i + 1;
        ELSE
            v_decimal := v_decimal OR upper(v_c) = 'D';
            v_grupo := v_grupo OR upper(v_c) = 'G';
            v_formato := v_formato || v_c;
        END IF;
        v_i := v_i + 1;
    END LOOP;
    IF v_decimal THEN
        v_de := '.' || v_de;
        v_para := v_nls[1] || v_para;
    END IF;
    IF v_grupo THEN
        v_de := ',' || v_de;
        v_para := v_nls[2] || v_para;
    END IF;
    RETURN translate(pg_catalog.to_char(p_valor, v_formato), v_de, v_para);
END
$$;
