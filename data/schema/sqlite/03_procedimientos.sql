-- Stored procedures of the embedded engine. "EXEC name v1,v2,..." runs the body of the row with
-- that name, the literal arguments bound to ?1, ?2, ... A body may hold several statements
-- separated by semicolons.

CREATE TABLE sys_procedimientos (
    nombre          TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    cuerpo          TEXT NOT NULL
);

-- ABM_QUENARO(deposito, fecha, idarticulo, precioref, auxiliar, margen, precio1, precio2,
-- precio3, precio4, usuario): one row of the margin report. The date comes as 'YYYYMMDD' (the
-- form every server reads alike) or as day/month/year text, and is stored in ISO form; any other
-- text is stored as given.
INSERT INTO sys_procedimientos (nombre, cuerpo) VALUES ('ABM_QUENARO',
'INSERT INTO Aux_Articulos (deposito, fecha, idarticulo, precioref, auxiliar, margen,
    precio1, precio2, precio3, precio4, usuario)
VALUES (?1,
    CASE
        WHEN ?2 GLOB ''[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]'' THEN
            substr(?2, 1, 4) || ''-'' || substr(?2, 5, 2) || ''-'' || substr(?2, 7, 2)
        WHEN ?2 GLOB ''[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*'' THEN
            substr(?2, 7, 4) || ''-'' || substr(?2, 4, 2) || ''-'' || substr(?2, 1, 2)
        WHEN ?2 GLOB ''[0-9][0-9]/[0-9][0-9]/[0-9][0-9]*'' THEN
            CASE WHEN substr(?2, 7, 2) < ''50'' THEN ''20'' ELSE ''19'' END ||
            substr(?2, 7, 2) || ''-'' || substr(?2, 4, 2) || ''-'' || substr(?2, 1, 2)
        ELSE ?2
    END,
    ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)');
