/*
 * Polls the device session's audio on its own thread, passing each frame to the surface and then
 * freeing it. The destructor sets the stop flag and waits, so the loop ends within one poll.
 */
#include "live/getaudiothread.h"

#include "live/decodewidget.h"
#include "orva/device_api.h"

getAudioThread::getAudioThread(orvavideo *handle, orvaDevice *device, decodeWidget *surface, QObject *parent)
    : QThread(parent), m_handle(handle), m_device(device), m_widget(surface) {}

getAudioThread::~getAudioThread() {
  setStop(true);
  wait();
}

void getAudioThread::run() {
  while (!m_stop.load()) {
    orva_av_data *frame = COrvaReadAudio_v2(m_handle);
    if (!frame) {
      // No frame yet: the 10 ms sleep keeps the loop from spinning.
      QThread::msleep(10);
      continue;
    }
    if (m_widget) m_widget->receiveAudio(frame);
    COrvaDestroyAVData_v2(frame);
  }
}
