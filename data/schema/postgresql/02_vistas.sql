-- Views the programs read, named and shaped as the suite's server offers them: the views of
-- data/schema/sqlite, column for column. Columns are plain references to base columns, so that
-- their types come through. Unquoted aliases come back in lower case (IDLISTA as idlista);
-- field names are looked up without regard to case.

-- Price lists and prices ---------------------------------------------------------------------

CREATE VIEW V_MA_PRECIOSCAB AS
SELECT IdLista AS IDLISTA, Nombre AS NOMBRE, TipoLista AS TIPOLISTA
FROM MA_PRECIOSCAB;

CREATE VIEW v_ma_precios AS
SELECT p.IdArticulo AS idarticulo, p.IdLista AS idlista, p.ConIva AS ConIva,
       p.Precio1 AS precio1, p.Precio2 AS precio2, p.Precio3 AS precio3, p.Precio4 AS precio4,
       p.Precio5 AS precio5, p.Precio6 AS precio6, p.Precio7 AS precio7, p.Precio8 AS precio8,
       c.TipoLista AS tipolista
FROM MA_PRECIOS p
INNER JOIN MA_PRECIOSCAB c ON c.IdLista = p.IdLista;

-- Articles. The margin report joins VT_MA_PRECIOS_Articulos with V_MA_ARTICULOS and names some
-- columns without their view, so MkTeorico and TasaIva belong to V_MA_ARTICULOS only and ConIva
-- to VT_MA_PRECIOS_Articulos only.

CREATE VIEW V_MA_ARTICULOS AS
SELECT IdArticulo AS IDARTICULO, Descripcion AS DESCRIPCION, Rubro AS RUBRO,
       IdFamilia AS IDFAMILIA, CuentaProveedor AS CUENTAPROVEEDOR, Tipo AS TIPO,
       Costo AS COSTO, TasaIva AS TASAIVA, Exento AS EXENTO, MkTeorico AS MKTEORICO,
       Suspendido AS SUSPENDIDO, FhOfertaDesde AS FHOFERTADESDE, FhOfertaHasta AS FHOFERTAHASTA,
       PuntoPedido AS PUNTOPEDIDO, Stock AS Stock
FROM MA_ARTICULOS;

-- One row per article and list it has a price in.
CREATE VIEW VT_MA_PRECIOS_Articulos AS
SELECT p.IdArticulo AS IDARTICULO, p.IdLista AS IDLISTA, c.TipoLista AS TIPOLISTA,
       a.Suspendido AS SUSPENDIDO, a.Rubro AS rubro, a.CuentaProveedor AS cuentaproveedor,
       a.IdFamilia AS IDFAMILIA, a.Tipo AS TIPO, a.FhOfertaDesde AS FhOfertaDesde,
       a.FhOfertaHasta AS FhOfertaHasta, a.Costo AS costo,
       p.Precio1 AS precio1, p.Precio2 AS precio2, p.Precio3 AS precio3, p.Precio4 AS precio4,
       p.Precio5 AS precio5, p.Precio6 AS precio6, p.Precio7 AS precio7, p.Precio8 AS precio8,
       a.Exento AS EXENTO, p.ConIva AS ConIva, a.Descripcion AS DESCRIPCION
FROM MA_PRECIOS p
INNER JOIN MA_ARTICULOS a ON a.IdArticulo = p.IdArticulo
INNER JOIN MA_PRECIOSCAB c ON c.IdLista = p.IdLista;

-- Articles with the prices of the main sale list '   1', for the article lookups.
CREATE VIEW VT_MA_ARTICULOS AS
SELECT a.IdArticulo AS IDARTICULO, a.Descripcion AS DESCRIPCION,
       p.Precio1 AS PRECIO1, p.Precio2 AS PRECIO2, p.Precio3 AS PRECIO3, p.Precio4 AS PRECIO4,
       p.Precio5 AS PRECIO5, p.Precio6 AS PRECIO6, p.Precio7 AS PRECIO7, p.Precio8 AS PRECIO8,
       a.Rubro AS RUBRO, a.IdFamilia AS IDFAMILIA, a.Tipo AS TIPO,
       a.Suspendido AS SUSPENDIDO, a.PuntoPedido AS PUNTOPEDIDO, a.Stock AS Stock
FROM MA_ARTICULOS a
LEFT JOIN MA_PRECIOS p ON p.IdArticulo = a.IdArticulo AND p.IdLista = '   1';

CREATE VIEW STK_MA_ARTICULOS AS
SELECT IdArticulo AS IDARTICULO, Descripcion AS DESCRIPCION, Rubro AS RUBRO,
       IdFamilia AS IDFAMILIA, Tipo AS TIPO, Suspendido AS SUSPENDIDO,
       PuntoPedido AS PUNTOPEDIDO, Stock AS Stock
FROM MA_ARTICULOS;

-- Masters ------------------------------------------------------------------------------------

CREATE VIEW V_TA_RUBROS AS
SELECT IdRubro, Descripcion FROM TA_RUBROS;

CREATE VIEW V_TA_FAMILIAS AS
SELECT IdFamilia, Descripcion FROM TA_FAMILIAS;

CREATE VIEW V_TA_TIPOARTICULO AS
SELECT IdTipoArticulo, Descripcion FROM TA_TIPOARTICULO;

CREATE VIEW VT_PROVEEDORES AS
SELECT Codigo AS CODIGO, Razon_Social AS RAZON_SOCIAL, Descripcion AS DESCRIPCION,
       Contacto AS CONTACTO, Domicilio, Localidad, Telefono, Cuit, Dada_De_Baja
FROM MA_CUENTAS
WHERE Tipo = 'P';

CREATE VIEW VT_CLIENTES AS
SELECT Codigo AS CODIGO, Razon_Social AS RAZON_SOCIAL, Descripcion AS DESCRIPCION,
       Contacto AS CONTACTO, Domicilio, Localidad, Telefono, Cuit, Dada_De_Baja
FROM MA_CUENTAS
WHERE Tipo = 'C';

CREATE VIEW V_TA_CPTE AS
SELECT Codigo, Descripcion, Sistema FROM TA_CPTE;

CREATE VIEW V_TA_VENDEDORES AS
SELECT IdVendedor AS IDVENDEDOR, Nombre AS NOMBRE FROM TA_VENDEDORES;

CREATE VIEW V_TA_TECNICOS AS
SELECT IdTecnico AS IDTECNICO, Nombre AS NOMBRE FROM TA_TECNICOS;

CREATE VIEW V_MA_MANTENIMIENTOS AS
SELECT Codigo AS CODIGO, Descripcion AS DESCRIPCION, Cliente FROM MA_MANTENIMIENTOS;

CREATE VIEW V_TA_Tareas AS
SELECT IdTarea, Descripcion FROM TA_TAREASSERVICIO;

CREATE VIEW V_TA_UnidadNegocio AS
SELECT Codigo, Descripcion FROM TA_UNIDADNEGOCIO;

CREATE VIEW V_TA_DEPOSITO AS
SELECT Descripcion, IdDeposito, UnidadNegocio FROM TA_DEPOSITO;

CREATE VIEW V_TA_CAJAS AS
SELECT IdCaja, Descripcion, UnidadNegocio FROM TA_CAJAS;

CREATE VIEW v_mv_mutuales AS
SELECT ID, Codigo, Descripcion, FechaHora_Grabacion, FechaHora_Modificacion FROM MV_MUTUALES;

CREATE VIEW V_MV_TROPA_STOCK AS
SELECT ID, Tropa, IdArticulo, Cabezas, Kilos, FechaHora_Grabacion, FechaHora_Modificacion
FROM MV_TROPA_STOCK;

-- Stock shortages: the lookup window inserts through the view, which PostgreSQL updates on its
-- own (a plain view over one table); the day/month/year date-time is read by the DateStyle.
CREATE VIEW V_MV_FALTANTES AS
SELECT FechaHora, IdArticulo, Descripcion, Usuario FROM MV_FALTANTES;


-- Restricted views ---------------------------------------------------------------------------
-- Users who are not administrators read these instead of the objects they are named after.
-- They hold the same columns; rows marked confidential are left out where the base has the mark.

CREATE VIEW SS_MA_CUENTAS AS
SELECT * FROM MA_CUENTAS WHERE Confidencial = 0;

CREATE VIEW SS_V_TA_DEPOSITO AS
SELECT Descripcion, IdDeposito, UnidadNegocio FROM V_TA_DEPOSITO;

CREATE VIEW SS_MV_ASIENTOS AS
SELECT * FROM MV_ASIENTOS WHERE Confidencial = 0;

CREATE VIEW SS_V_TA_FAMILIAS AS
SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS;

CREATE VIEW SS_V_TA_CAJAS AS
SELECT IdCaja, Descripcion, UnidadNegocio FROM V_TA_CAJAS;

CREATE VIEW SS_AC_CUENTASDIARIO AS
SELECT * FROM AC_CUENTASDIARIO WHERE Confidencial = 0;

CREATE VIEW SS_AC_CUENTAS_DIARIO_CCOSTO AS
SELECT cc.* FROM AC_CUENTASDIARIO_CCOSTO cc
INNER JOIN AC_CUENTASDIARIO c ON c.Codigo = cc.Codigo
WHERE c.Confidencial = 0;
