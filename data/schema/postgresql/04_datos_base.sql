-- The rows every new database starts with: the shop's configuration, one user with the menu
-- task of the margin report, and the main business unit. Report layouts (TA_REPORTES) start
-- empty, so every report prints from its default file.
--
-- Keys are stored upper-case, as the configuration store writes them.

INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux, Grupo, PoliticaNegocio) VALUES
    ('NOMBRE', 'Distribuidora Los Andes S.A.', NULL, 'Empresa', 0),
    ('PIVA', '21', NULL, 'Impuestos', 1),
    ('CONDIVAEMPRESA', '1', NULL, 'Impuestos', 0),
    ('NOM_PCLASE1', 'Lista Publico', NULL, 'Precios', 0),
    ('NOM_PCLASE2', 'Contado', NULL, 'Precios', 0),
    ('NOM_PCLASE3', 'Tarjeta', NULL, 'Precios', 0),
    ('NOM_PCLASE4', 'Mayorista', NULL, 'Precios', 0),
    ('NOM_PCLASE5', 'Distribuidor', NULL, 'Precios', 0),
    ('NOM_PCLASE6', 'Revendedor', NULL, 'Precios', 0),
    ('NOM_PCLASE7', 'Gremio', NULL, 'Precios', 0),
    ('NOM_PCLASE8', 'Especial', NULL, 'Precios', 0),
    ('CANTIDADDECIMALES', '2', NULL, 'Precios', 0),
    ('TIMEOUT', '360', NULL, 'BaseDeDatos', 0),
    ('SS_CONFIDENCIALIDAD', 'NO', NULL, 'Seguridad', 0),
    -- Colours are Windows colour numbers (blue in the high byte): light yellow and black.
    ('CFONDO', '12648447', NULL, 'Colores', 0),
    ('CLETRA', '0', NULL, 'Colores', 0),
    ('TOP_DEFAULT', '1000', NULL, 'Consultas', 0),
    ('TOPCONSART', '1000', NULL, 'Consultas', 0),
    ('USACONSULTALIKE', 'NO', NULL, 'Consultas', 0),
    ('MOSTRARSTOCKENCONSULTAS', 'SI', NULL, 'Consultas', 0),
    -- Stock levels of the article lookups: green, blue, red, grey.
    ('STK_NIVEL1', '32768', NULL, 'Consultas', 0),
    ('STK_NIVEL2', '12582912', NULL, 'Consultas', 0),
    ('STK_NIVEL3', '255', NULL, 'Consultas', 0),
    ('STK_NIVEL4', '8421504', NULL, 'Consultas', 0),
    ('TITULOCLIENTES', 'Clientes', NULL, 'Consultas', 0),
    ('TITULOPROVEEDORES', 'Proveedores', NULL, 'Consultas', 0);

INSERT INTO TA_UNIDADNEGOCIO (Codigo, Descripcion) VALUES ('   1', 'Casa Central');

INSERT INTO TA_USUARIOS (Nombre, NombreCompleto, UNegocio, verproforma, Administrador)
VALUES ('demo', 'Usuario de demostracion', '   1', 0, 1);

INSERT INTO TA_MENU (Clave, Proceso, Nombre)
VALUES ('REP_MARGENES', 'margenes', 'Margenes de Articulos');

INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('demo', 'REP_MARGENES');
