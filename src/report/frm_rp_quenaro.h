#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace margenes {

class TBarRep;

// The report window "Margenes de Articulos": the options of the margin report and the toolbar
// that produces it.
class frmRp_Quenaro : public QWidget {
    Q_OBJECT
  public:
    explicit frmRp_Quenaro(QWidget* padre = nullptr);
    ~frmRp_Quenaro() override;

    // The load sequence: start-up, style, option lists. `lineaComando` stands in for the
    // process command line when not empty (the batch mode and tests pass it).
    void Cargar(const QString& lineaComando = QString());

    void CargarChecks();
    void CargarListasPrecios();
    // The toolbar's button event: the key, compared in upper case.
    void TBarRep1_BotonPulsado(const QString& clave);
    void EmitirReporte();
    // The lookup of the field CampoActual (toolbar "CONSULTAR", F3, right click): the chosen
    // code, trimmed, replaces the field's text (a cancel empties it), then Enter as if typed.
    void ConsultarCampo();
    // The unload sequence; ends the program.
    void Descargar();

    // Index of the entry field with the field name `nombre` (case-insensitive), -1 when none.
    int IndiceCampo(const QString& nombre) const;
    // The trimmed text of the field named `nombre`.
    QString Campo(const QString& nombre) const;
    // A quoted text of the report formula language, inner quotes doubled.
    static QString LiteralFormula(const QString& valor);

    // Controls, named as the window's design names them.
    TBarRep* TBarRep1;
    QGroupBox* Frame1;
    QGroupBox* Frame6;
    QGroupBox* Frame2;
    QGroupBox* FrmPrecios;
    QGroupBox* Frame5;
    QList<QLineEdit*> txtfields;  // indices 0..9
    QList<QLabel*> etiquetas;
    QListWidget* lstListasPrecios;
    std::array<QRadioButton*, 8> OptClase{};
    std::array<QRadioButton*, 4> OptGROUP{};
    QCheckBox* ChkArticulosEnOferta;

    int CampoActual = 0;
    // True while a report request runs; a second request is refused meanwhile.
    bool Ocupado = false;

  signals:
    // Emitted after VerificaCampos when the rows are stored and not cancelled, with what the
    // report launch needs (the report itself comes with the report runner).
    void TablaGenerada();

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

  private:
    void AjustarTitulos();
    void CampoRecibeFoco(int indice);
    void CampoPierdeFoco(int indice);
    void CampoTeclaAbajo(int indice, int& tecla);
    void CampoTeclaPresionada(int indice, int& codigo);
    bool descargando_ = false;
};

}  // namespace margenes
