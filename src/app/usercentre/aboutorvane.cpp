/*
 * Builds the about frame from its form and fills the text browser with fixed, translatable rich
 * text about the service, its terms of use and a support contact. The frame owns the generated
 * form object and deletes it on destruction.
 */
#include "usercentre/aboutorvane.h"

#include "ui_aboutorvane.h"

AboutOrvane::AboutOrvane(QWidget *parent) : QFrame(parent), ui(new Ui::AboutOrvane) {
  ui->setupUi(this);
  ui->textBrowser->setHtml(
      tr("<h3>Orvane CMS</h3>"
         "<p>Orvane connects your cameras and recorders to the cloud, so that you can watch, share and manage "
         "them from phones, tablets, computers and TV sets wherever you are.</p>"
         "<p>Please use the service only with devices that are authorised for it. Orvane is not responsible for "
         "devices that are not authorised for the service, nor for any access to a device that its owner did not "
         "allow.</p>"
         "<p>We would like to hear what you think of Orvane: your comments and suggestions help us make it "
         "better.</p>"
         "<p>Support: support@orvane.example</p>"));
}

AboutOrvane::~AboutOrvane() { delete ui; }
