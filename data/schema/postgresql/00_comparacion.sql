-- What every database of the suite shares on PostgreSQL: texts that compare as on the suite's
-- server, without regard to letter case or trailing blanks. Loaded before the tables of the
-- main database and of the statistics database.
--
-- Text columns are citext: "=", "<", ORDER BY, MIN/MAX and LIKE (as ILIKE) ignore letter case,
-- and a literal compared with a citext column takes its type ('piva' finds 'PIVA'). The database
-- is created with LC_COLLATE "C", so citext orders lower-cased texts byte by byte as the
-- embedded engine does ('   1' < '  12' < ' 100' < '0001'), and LC_CTYPE "C.UTF-8", so that
-- accented capitals fold too.
--
-- Trailing blanks: citext counts them, so every text column drops them on the way in (a trigger
-- per table, made by recortar_textos_al_grabar below), and the statement translator drops them
-- from compared literals. 'ABC  ' stored is then 'ABC', and found by 'abc' and by 'ABC  '.

CREATE EXTENSION IF NOT EXISTS citext;

-- Trimming, cutting and changing case keep a text case-blind, as on the server:
-- LTRIM(RTRIM(nombre)) = 'ana' finds 'ANA'. Without these, the text versions would turn the
-- comparison into a case-sensitive one. (SUBSTRING(...) and TRIM(...) are grammar of their own
-- that always calls the text versions; the program compares their results only with digits.)
CREATE FUNCTION ltrim(citext) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.ltrim($1::text)::citext;

CREATE FUNCTION rtrim(citext) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.rtrim($1::text)::citext;

CREATE FUNCTION upper(citext) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.upper($1::text)::citext;

CREATE FUNCTION lower(citext) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.lower($1::text)::citext;

CREATE FUNCTION "left"(citext, integer) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog."left"($1::text, $2)::citext;

CREATE FUNCTION "right"(citext, integer) RETURNS citext
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog."right"($1::text, $2)::citext;

-- Gives every table of the public schema that has citext columns a trigger that drops their
-- trailing blanks on INSERT and UPDATE. One plain function per table (rather than one generic
-- function walking the row) keeps a stored row as cheap as a row without the trigger.
-- Run again after adding tables: it replaces what it made before.
CREATE PROCEDURE recortar_textos_al_grabar()
LANGUAGE plpgsql
AS $$
DECLARE
    tabla record;
    funcion text;
BEGIN
    FOR tabla IN
        SELECT c.oid, c.relname,
               string_agg(format('NEW.%1$I := pg_catalog.rtrim(NEW.%1$I, '' '');', a.attname),
                          E'\n    ' ORDER BY a.attnum) AS asignaciones
        FROM pg_class c
        JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
        WHERE c.relkind IN ('r', 'p')
          AND c.relnamespace = 'public'::regnamespace
          AND a.atttypid = 'citext'::regtype
        GROUP BY c.oid, c.relname
    LOOP
        funcion := 'recortar_' || tabla.relname;
        EXECUTE format(
            'CREATE OR REPLACE FUNCTION %I() RETURNS trigger LANGUAGE plpgsql AS $f$'
            || E'\nBEGIN\n    %s\n    RETURN NEW;\nEND\n$f$',
            funcion, tabla.asignaciones);
        EXECUTE format(
            'CREATE OR REPLACE TRIGGER recortar_textos BEFORE INSERT OR UPDATE ON %s '
            'FOR EACH ROW EXECUTE FUNCTION %I()',
            tabla.oid::regclass, funcion);
    END LOOP;
END
$$;

-- A number compared with a text column, as the probes of numeric keys write it
-- (IDPOSICION = 12): the server reads the text as a number (' 12' is 12), and fails on a text
-- that is none. Other comparisons of a text with a number are not the program's.
CREATE FUNCTION texto_igual_numero(citext, numeric) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN $1::text::numeric = $2;

CREATE FUNCTION texto_distinto_numero(citext, numeric) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN $1::text::numeric <> $2;

CREATE FUNCTION numero_igual_texto(numeric, citext) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN $1 = $2::text::numeric;

CREATE FUNCTION numero_distinto_texto(numeric, citext) RETURNS boolean
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN $1 <> $2::text::numeric;

CREATE OPERATOR = (
    LEFTARG = citext, RIGHTARG = numeric, FUNCTION = texto_igual_numero,
    COMMUTATOR = =, NEGATOR = <>);

CREATE OPERATOR <> (
    LEFTARG = citext, RIGHTARG = numeric, FUNCTION = texto_distinto_numero,
    COMMUTATOR = <>, NEGATOR = =);

CREATE OPERATOR = (
    LEFTARG = numeric, RIGHTARG = citext, FUNCTION = numero_igual_texto,
    COMMUTATOR = =, NEGATOR = <>);

CREATE OPERATOR <> (
    LEFTARG = numeric, RIGHTARG = citext, FUNCTION = numero_distinto_texto,
    COMMUTATOR = <>, NEGATOR = =);
