-- Stored procedures. The program writes "EXEC name v1,v2,..."; the translator sends
-- "CALL name(v1,v2,...)" with the same literals.

-- A date as the procedures receive it: 'YYYYMMDD' (the form every server reads alike) or a
-- day/month/year text with an optional time after it, whose two-digit years below 50 are 20xx
-- as on the suite's server. Any other text is read as PostgreSQL reads dates, and fails there
-- when it is none.
CREATE FUNCTION fecha_de_texto(texto text) RETURNS date
LANGUAGE plpgsql STABLE STRICT PARALLEL SAFE
AS $$
DECLARE
    partes text[];
    anio integer;
BEGIN
    IF texto ~ '^[0-9]{8}$' THEN
        RETURN to_date(texto, 'YYYYMMDD');
    END IF;
    partes := regexp_match(texto, '^([0-9]{2})/([0-9]{2})/([0-9]{4}|[0-9]{2})($|[^0-9])');
    IF partes IS NOT NULL THEN
        anio := partes[3]::integer;
        IF length(partes[3]) = 2 THEN
            anio := anio + CASE WHEN anio < 50 THEN 2000 ELSE 1900 END;
        END IF;
        RETURN make_date(anio, partes[2]::integer, partes[1]::integer);
    END IF;
    RETURN texto::date;
END
$$;

-- ABM_QUENARO(deposito, fecha, idarticulo, precioref, auxiliar, margen, precio1, precio2,
-- precio3, precio4, usuario): one row of the margin report, in the column order of
-- Aux_Articulos. PL/pgSQL keeps the statement's plan between calls; a procedure in plain SQL
-- plans it again on every call and stores half as many rows a second.
CREATE PROCEDURE ABM_QUENARO(
    deposito text, fecha text, idarticulo text, precioref numeric, auxiliar numeric,
    margen numeric, precio1 numeric, precio2 numeric, precio3 numeric, precio4 numeric,
    usuario text)
LANGUAGE plpgsql
AS $$
BEGIN
    INSERT INTO Aux_Articulos
    VALUES (deposito, fecha_de_texto(fecha), idarticulo, precioref, auxiliar, margen,
            precio1, precio2, precio3, precio4, usuario);
END
$$;
