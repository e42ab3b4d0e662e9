#include "uLauncherTexts.h"

#include <map>

#include "uPlugin_lang.h"

namespace {

const std::map<int, const char*> BuiltInTexts = {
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
    {5009, "잠시만 기다려주세요"},
    {5025, "인터넷에 연결할 수 없습니다."},
    {5026, "인터넷 연결 상태를 확인해 주세요."},
    {9200, "서비스 삭제"},
    {9203, "서비스 중지"},
    {9206, "서비스 시작"},
    {9209, "서비스 설치"},
};

}  // namespace

QString LauncherText(int id) {
    const auto found = BuiltInTexts.find(id);
    return GetPluginLangStr(QString::number(id), found == BuiltInTexts.end()
                                                     ? QString()
                                                     : QString::fromUtf8(found->second));
}
