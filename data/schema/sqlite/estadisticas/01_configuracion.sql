-- The statistics database holds its own configuration table, with the columns of the main one.

CREATE TABLE TA_CONFIGURACION (
    CLAVE           VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    VALOR           VARCHAR(255) COLLATE NOCASE,
    ValorAux        VARCHAR(255) COLLATE NOCASE,
    Grupo           VARCHAR(50)  COLLATE NOCASE,
    PoliticaNegocio BIT
);
