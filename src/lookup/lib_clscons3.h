#pragma once

#include <QString>
#include <QStringList>

#include "lookup/ventana_consulta.h"
#include "runtime/valor.h"

namespace margenes {

// The lookup engine: one program-wide instance (Consultas()). Start-up fills its connection text
// and definition-file settings; the report window's lookups use it.
class Lib_ClsCons3 {
  public:
    Lib_ClsCons3();

    // Public fields, in declaration order.
    Valor StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    // The engine's own list; the lookups take the caller's list instead.
    ListaCampos CmpsDevueltos;
    // Marked values or requested column values; a null reference after a cancelled lookup.
    Coleccion Valores;
    Coleccion Cantidades;
    bool Checks = false;
    Valor ValorDevuelto;
    QString gConnString;
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Builds the statement of a lookup on a table or view (`SQL` a bare name) or on a ready
    // statement (`SQL` holding SELECT), shows the list or tree window modally and keeps what
    // the user chose in ValorDevuelto, Valores and Cantidades. CampoBusqueda and Where are
    // written back; the caller's CmpsDevueltos is emptied and left a null reference. Errors on
    // the way are passed over step by step.
    void ConsultaSearch(const QString& SQL, ListaCampos& CmpsDevueltos, const QString& Clave,
                        QString& CampoBusqueda, QString& Where, const QString& SentenciaOpcional,
                        bool TreeView, const QString& ValoresDefault);
    // The field lookups' call: no further columns, no search text, no condition.
    void ConsultaSearch(const QString& SQL, bool TreeView = false);

    // A list of texts; the text of the accepted row, empty when cancelled.
    QString MenuOpciones(const QString& Titulo, const QStringList& Opc);
    // A list of texts with mark boxes; each option's first character is its initial mark ("1"
    // marked). The marked rows' texts go to Valores; the result is always empty. CmpsDevueltos
    // is not consulted.
    QString CheckOpciones(const QString& Titulo, const ListaCampos& CmpsDevueltos,
                          const QStringList& Opc);
    // The lines of a text file; the accepted line, empty when cancelled or missing. Separador
    // is not consulted.
    QString ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo,
                                 const QString& Separador = QString());

    // The configuration key "UsaConsultaLike" read at creation, handed to the list window.
    bool UsaConsultaLike() const { return usaConsultaLike_; }

  private:
    bool usaConsultaLike_ = false;
};

Lib_ClsCons3& Consultas();

}  // namespace margenes
