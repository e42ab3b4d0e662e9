// The built-in defaults of the texts that travel as bare ids: the P2P exchange's status lines
// and failure reasons, which reach the window as numbers, and the launcher's texts.

#include "uPlugin_lang.h"

#include <map>

namespace {

const std::map<int, const char*> IdOnlyDefaults = {
    {1000, "제플로 메신저"},
    {1058, "이 PC는 네트워크 사용이 준비되지 않았습니다."},
    {1200, "업데이트"},
    {1203, "업데이트 준비 중"},
    {1204, "업데이트 완료"},
    {1205, "업데이트 에러"},
    {1206, "전체 업데이트 에러"},
    {1207, "업데이트 정보 다운로드 실패"},
    {1208, "업데이트 정보 분석 중"},
    {1236, "업데이트 정보가 올바르지 않습니다."},
    {1237, "업데이트가 중지되었습니다."},
    {1238, "상황이 지속될 경우 프로그램을 다시 설치해주세요."},
    {3001, "취소"},
    {4040, "전체 진행률"},
    {4041, "압축 해제 중"},
    {4042, "압축 해제 완료"},
    {4043, "파일 다운로드 중"},
    {4048, "연결 시도 중"},
    {4049, "연결 성공"},
    {4050, "서버 연결 시도 중"},
    {4051, "서버 연결 성공"},
    {5001, "연결을 할 수 없습니다."},
    {5002, "서버에 연결할 수 없습니다."},
    {5003, "상대방이 서버에 연결할 수 없습니다."},
    {5004, "상대방이 취소했습니다."},
    {5008, "연결이 끊겼습니다."},
    {5009, "잠시만 기다려주세요"},
    {5025, "인터넷에 연결할 수 없습니다."},
    {5026, "인터넷 연결 상태를 확인해 주세요."},
    {7008, "한 번에 전송할 수 있는 총 크기는 %s로 제한됩니다."},
    {7009, "파일 전송 요청을 실패했습니다."},
    {7011, "파일 수신 요청을 실패했습니다."},
    {7013, "받을 폴더의 디스크 공간이 부족합니다."},
    {9200, "서비스 삭제"},
    {9203, "서비스 중지"},
    {9206, "서비스 시작"},
    {9209, "서비스 설치"},
};

}  // namespace

QString GetPluginLangStr(int Id) {
    const auto found = IdOnlyDefaults.find(Id);
    return GetPluginLangStr(QString::number(Id), found == IdOnlyDefaults.end()
                                                     ? QString()
                                                     : QString::fromUtf8(found->second));
}
