-- The statistics database holds its own configuration table, with the columns of the main one.
-- Loaded after 00_comparacion.sql of the main schema.

CREATE TABLE TA_CONFIGURACION (
    CLAVE           citext NOT NULL PRIMARY KEY,
    VALOR           citext,
    ValorAux        citext,
    Grupo           citext,
    PoliticaNegocio smallint
);

CALL recortar_textos_al_grabar();
