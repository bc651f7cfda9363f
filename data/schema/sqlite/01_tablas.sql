-- Base tables of the suite's database, as the embedded engine keeps them.
--
-- Declared types follow SQL Server's names because the engine reports field types from them:
-- VARCHAR/NVARCHAR/CHAR texts, MONEY, FLOAT, INT/SMALLINT/BIGINT, BIT (0/1), DATETIME stored as
-- 'YYYY-MM-DD HH:MM:SS' and DATE stored as 'YYYY-MM-DD'. Every text column compares without
-- regard to case, as the suite's server does.
--
-- Master codes (price lists, rubros, brands, business units) are stored at width 4,
-- right-aligned with blanks: the list 1 is '   1'.

-- Configuration -------------------------------------------------------------------------------

CREATE TABLE TA_CONFIGURACION (
    CLAVE           VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    VALOR           VARCHAR(255) COLLATE NOCASE,
    ValorAux        VARCHAR(255) COLLATE NOCASE,
    Grupo           VARCHAR(50)  COLLATE NOCASE,
    PoliticaNegocio BIT
);

CREATE TABLE TA_USUARIOS (
    Nombre          VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    NombreCompleto  VARCHAR(100) COLLATE NOCASE,
    UNegocio        VARCHAR(4)   COLLATE NOCASE,
    verproforma     BIT,
    Administrador   INT NOT NULL DEFAULT 0,
    Dada_De_Baja    BIT NOT NULL DEFAULT 0
);

-- Menu tasks and the users that hold them.
CREATE TABLE TA_MENU (
    Clave           VARCHAR(20)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Proceso         VARCHAR(255) COLLATE NOCASE,
    Nombre          VARCHAR(100) COLLATE NOCASE
);

CREATE TABLE TA_TAREAS (
    USUARIO         VARCHAR(50)  COLLATE NOCASE NOT NULL,
    TAREA           VARCHAR(20)  COLLATE NOCASE NOT NULL,
    PRIMARY KEY (USUARIO, TAREA)
);

-- One row per program start.
CREATE TABLE Control_Acceso (
    Id              INTEGER PRIMARY KEY,
    Maquina         VARCHAR(50)  COLLATE NOCASE,
    Usuario         VARCHAR(50)  COLLATE NOCASE,
    Formulario      VARCHAR(50)  COLLATE NOCASE,
    Tarea           VARCHAR(100) COLLATE NOCASE,
    Ingreso         DATETIME,
    NombreUsuario   VARCHAR(50)  COLLATE NOCASE
);

-- Failed statement scripts.
CREATE TABLE AUX_ERR (
    Id              INTEGER PRIMARY KEY,
    Proceso         VARCHAR(50)  COLLATE NOCASE,
    fecha           DATETIME,
    Error           INT,
    Descripcion     VARCHAR(250) COLLATE NOCASE,
    SQL             TEXT         COLLATE NOCASE,
    Pc              VARCHAR(50)  COLLATE NOCASE,
    Usuario         VARCHAR(50)  COLLATE NOCASE
);

-- Programs write these date-times as day/month/year text ('dd/mm/yy hh:mm', 'dd/mm/yyyy ...');
-- the server reads such text as a date, so the engine stores it in its ISO form. Any other text
-- is kept as written.
CREATE TRIGGER TR_AUX_ERR_fecha AFTER INSERT ON AUX_ERR
WHEN NEW.fecha GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]*'
BEGIN
    UPDATE AUX_ERR SET fecha =
        CASE
            WHEN NEW.fecha GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*' THEN
                substr(NEW.fecha, 7, 4) || '-' || substr(NEW.fecha, 4, 2) || '-' ||
                substr(NEW.fecha, 1, 2) ||
                CASE length(NEW.fecha)
                    WHEN 10 THEN ' 00:00:00'
                    WHEN 16 THEN substr(NEW.fecha, 11) || ':00'
                    ELSE substr(NEW.fecha, 11)
                END
            ELSE
                CASE WHEN substr(NEW.fecha, 7, 2) < '50' THEN '20' ELSE '19' END ||
                substr(NEW.fecha, 7, 2) || '-' || substr(NEW.fecha, 4, 2) || '-' ||
                substr(NEW.fecha, 1, 2) ||
                CASE length(NEW.fecha)
                    WHEN 8 THEN ' 00:00:00'
                    WHEN 14 THEN substr(NEW.fecha, 9) || ':00'
                    ELSE substr(NEW.fecha, 9)
                END
        END
    WHERE Id = NEW.Id;
END;

CREATE TRIGGER TR_Control_Acceso_Ingreso AFTER INSERT ON Control_Acceso
WHEN NEW.Ingreso GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]*'
BEGIN
    UPDATE Control_Acceso SET Ingreso =
        CASE
            WHEN NEW.Ingreso GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*' THEN
                substr(NEW.Ingreso, 7, 4) || '-' || substr(NEW.Ingreso, 4, 2) || '-' ||
                substr(NEW.Ingreso, 1, 2) ||
                CASE length(NEW.Ingreso)
                    WHEN 10 THEN ' 00:00:00'
                    WHEN 16 THEN substr(NEW.Ingreso, 11) || ':00'
                    ELSE substr(NEW.Ingreso, 11)
                END
            ELSE
                CASE WHEN substr(NEW.Ingreso, 7, 2) < '50' THEN '20' ELSE '19' END ||
                substr(NEW.Ingreso, 7, 2) || '-' || substr(NEW.Ingreso, 4, 2) || '-' ||
                substr(NEW.Ingreso, 1, 2) ||
                CASE length(NEW.Ingreso)
                    WHEN 8 THEN ' 00:00:00'
                    WHEN 14 THEN substr(NEW.Ingreso, 9) || ':00'
                    ELSE substr(NEW.Ingreso, 9)
                END
        END
    WHERE Id = NEW.Id;
END;

-- Report layouts: NOMBRE is a report name or a workstation key "PC|user|report".
CREATE TABLE TA_REPORTES (
    NOMBRE          VARCHAR(255) COLLATE NOCASE NOT NULL PRIMARY KEY,
    Archivo         VARCHAR(255) COLLATE NOCASE,
    Archivo2        VARCHAR(255) COLLATE NOCASE,
    Archivo3        VARCHAR(255) COLLATE NOCASE,
    Archivo4        VARCHAR(255) COLLATE NOCASE
);

-- Voucher types.
CREATE TABLE TA_CPTE (
    Codigo          VARCHAR(10)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE,
    Sistema         VARCHAR(20)  COLLATE NOCASE
);

-- Articles and prices ------------------------------------------------------------------------

-- Price list headers: TipoLista 'V' sale, 'C' cost.
CREATE TABLE MA_PRECIOSCAB (
    IdLista         VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Nombre          VARCHAR(50)  COLLATE NOCASE,
    TipoLista       CHAR(1)      COLLATE NOCASE NOT NULL DEFAULT 'V'
);

CREATE TABLE TA_RUBROS (
    IdRubro         VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE
);

-- Families nest by code prefix: '1', '12', '1201', '120105'.
CREATE TABLE TA_FAMILIAS (
    IdFamilia       VARCHAR(20)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE
);

-- Article types, shown to the user as brands.
CREATE TABLE TA_TIPOARTICULO (
    IdTipoArticulo  VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE
);

-- Accounts: suppliers (Tipo 'P') and customers (Tipo 'C').
CREATE TABLE MA_CUENTAS (
    Codigo          VARCHAR(20)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(100) COLLATE NOCASE,
    Razon_Social    VARCHAR(100) COLLATE NOCASE,
    Contacto        VARCHAR(50)  COLLATE NOCASE,
    Domicilio       VARCHAR(100) COLLATE NOCASE,
    Localidad       VARCHAR(50)  COLLATE NOCASE,
    Telefono        VARCHAR(30)  COLLATE NOCASE,
    Cuit            VARCHAR(13)  COLLATE NOCASE,
    Tipo            CHAR(1)      COLLATE NOCASE NOT NULL,
    Dada_De_Baja    BIT NOT NULL DEFAULT 0,
    Confidencial    BIT NOT NULL DEFAULT 0
);

-- TasaIva 0 means "the configured default rate"; Exento wins over any rate.
CREATE TABLE MA_ARTICULOS (
    IdArticulo      VARCHAR(25)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(100) COLLATE NOCASE,
    Rubro           VARCHAR(4)   COLLATE NOCASE,
    IdFamilia       VARCHAR(20)  COLLATE NOCASE,
    CuentaProveedor VARCHAR(20)  COLLATE NOCASE,
    Tipo            VARCHAR(4)   COLLATE NOCASE,
    Costo           MONEY,
    TasaIva         MONEY,
    Exento          BIT NULL,
    MkTeorico       MONEY,
    Suspendido      BIT NOT NULL DEFAULT 0,
    FhOfertaDesde   DATE,
    FhOfertaHasta   DATE,
    PuntoPedido     FLOAT,
    Stock           FLOAT
);

CREATE INDEX IX_MA_ARTICULOS_Descripcion ON MA_ARTICULOS (Descripcion);

-- One row per article and list; an article may lack a row in a list. ConIva: the prices
-- include VAT. The key leads with the list because the margin report reads a whole list at a
-- time; a price of one article in one list is found by the same key.
CREATE TABLE MA_PRECIOS (
    IdArticulo      VARCHAR(25)  COLLATE NOCASE NOT NULL,
    IdLista         VARCHAR(4)   COLLATE NOCASE NOT NULL,
    ConIva          BIT NULL,
    Precio1         MONEY NULL,
    Precio2         MONEY NULL,
    Precio3         MONEY NULL,
    Precio4         MONEY NULL,
    Precio5         MONEY NULL,
    Precio6         MONEY NULL,
    Precio7         MONEY NULL,
    Precio8         MONEY NULL,
    PRIMARY KEY (IdLista, IdArticulo)
) WITHOUT ROWID;

-- Articles reported as missing from stock.
CREATE TABLE MV_FALTANTES (
    Id              INTEGER PRIMARY KEY,
    FechaHora       DATETIME,
    IdArticulo      VARCHAR(25)  COLLATE NOCASE,
    Descripcion     VARCHAR(100) COLLATE NOCASE,
    Usuario         VARCHAR(50)  COLLATE NOCASE
);

-- Rows of the margin report, per user key; written by ABM_QUENARO in this column order.
CREATE TABLE Aux_Articulos (
    deposito        VARCHAR(4)   COLLATE NOCASE,
    fecha           DATE,
    idarticulo      VARCHAR(25)  COLLATE NOCASE,
    precioref       MONEY,
    auxiliar        MONEY,
    margen          MONEY,
    precio1         MONEY,
    precio2         MONEY,
    precio3         MONEY,
    precio4         MONEY,
    usuario         VARCHAR(255) COLLATE NOCASE
);

CREATE INDEX IX_Aux_Articulos_usuario ON Aux_Articulos (usuario);

-- Lookup catalogue ---------------------------------------------------------------------------

CREATE TABLE MA_CONTACTOS (
    IdContacto      INTEGER PRIMARY KEY,
    Codigo          VARCHAR(20)  COLLATE NOCASE,
    Nombre_y_Apellido VARCHAR(100) COLLATE NOCASE,
    Domicilio       VARCHAR(100) COLLATE NOCASE,
    Localidad       VARCHAR(50)  COLLATE NOCASE,
    Telefono        VARCHAR(30)  COLLATE NOCASE
);

CREATE TABLE TA_VENDEDORES (
    IdVendedor      VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Nombre          VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE TA_TECNICOS (
    IdTecnico       VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Nombre          VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE MA_MANTENIMIENTOS (
    Codigo          VARCHAR(10)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(100) COLLATE NOCASE,
    Cliente         VARCHAR(20)  COLLATE NOCASE
);

-- Work tasks of the service programs (not the menu tasks of TA_TAREAS).
CREATE TABLE TA_TAREASSERVICIO (
    IdTarea         VARCHAR(10)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(100) COLLATE NOCASE
);

CREATE TABLE TA_UNIDADNEGOCIO (
    Codigo          VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE TA_DEPOSITO (
    IdDeposito      VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE,
    UnidadNegocio   VARCHAR(4)   COLLATE NOCASE
);

CREATE TABLE TA_CAJAS (
    IdCaja          VARCHAR(4)   COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE,
    UnidadNegocio   VARCHAR(4)   COLLATE NOCASE
);

CREATE TABLE MA_POSICIONES (
    IdPosicion      VARCHAR(20)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(100) COLLATE NOCASE
);

CREATE TABLE TA_CCOSTO (
    Codigo          VARCHAR(10)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE MV_MUTUALES (
    ID              INTEGER PRIMARY KEY,
    Codigo          VARCHAR(10)  COLLATE NOCASE,
    Descripcion     VARCHAR(100) COLLATE NOCASE,
    FechaHora_Grabacion    DATETIME,
    FechaHora_Modificacion DATETIME
);

CREATE TABLE MV_TROPA_STOCK (
    ID              INTEGER PRIMARY KEY,
    Tropa           VARCHAR(20)  COLLATE NOCASE,
    IdArticulo      VARCHAR(25)  COLLATE NOCASE,
    Cabezas         INT,
    Kilos           FLOAT,
    FechaHora_Grabacion    DATETIME,
    FechaHora_Modificacion DATETIME
);

-- Accounting ---------------------------------------------------------------------------------

CREATE TABLE MV_ASIENTOS (
    Asiento         INT NOT NULL,
    Renglon         SMALLINT NOT NULL,
    Fecha           DATE,
    Cuenta          VARCHAR(20)  COLLATE NOCASE,
    Detalle         VARCHAR(100) COLLATE NOCASE,
    Debe            MONEY,
    Haber           MONEY,
    Confidencial    BIT NOT NULL DEFAULT 0,
    PRIMARY KEY (Asiento, Renglon)
);

-- Chart of accounts of the journal.
CREATE TABLE AC_CUENTASDIARIO (
    Codigo          VARCHAR(20)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    Descripcion     VARCHAR(100) COLLATE NOCASE,
    Imputable       BIT NOT NULL DEFAULT 1,
    Confidencial    BIT NOT NULL DEFAULT 0
);

CREATE TABLE AC_CUENTASDIARIO_CCOSTO (
    Codigo          VARCHAR(20)  COLLATE NOCASE NOT NULL,
    CCosto          VARCHAR(10)  COLLATE NOCASE NOT NULL,
    Porcentaje      FLOAT,
    PRIMARY KEY (Codigo, CCosto)
);
