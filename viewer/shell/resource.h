#pragma once
// Ids of the viewer's dialog, controls, menu commands and timer.
constexpr int IDD_VIEWER_DIALOG = 102;
constexpr int IDR_MAIN_MENU = 130;

constexpr int IDC_LISTEN = 1001;
constexpr int IDC_CONNECT = 1002;
constexpr int IDC_SEND_TEXT = 1003;
constexpr int IDC_SEND = 1004;
constexpr int IDC_LOG = 1005;
constexpr int IDC_PORT = 1006;
constexpr int IDC_CLOSE_CONNECTION = 1007;
constexpr int IDC_SERVER_IP = 1008;
constexpr int IDC_CLEAR = 1009;
constexpr int IDC_SEND_TO = 1010;
constexpr int IDC_BIND_TO = 1011;
constexpr int IDC_DEMO_MODE = 1012;
constexpr int IDC_SEARCH_TEXT = 1013;
constexpr int IDC_FIND = 1014;
constexpr int IDC_NEXT = 1015;
constexpr int IDC_PREVIOUS = 1016;
constexpr int IDC_MATCH_CASE = 1017;
constexpr int IDC_MATCH_COUNT = 1018;
constexpr int IDC_FILTER_LABEL = 1019;
constexpr int IDC_FILTER_TEXT = 1020;
constexpr int IDC_STATIC = -1;

constexpr int ID_FILE_SAVE_LOG = 32771;
constexpr int ID_FILE_QUIT = 32772;
constexpr int ID_FILE_RECONNECT = 32773;
constexpr int ID_FILE_OPEN_LOG = 32774;
constexpr int ID_FILE_FOLLOW_LOG = 32775;

constexpr int kRefreshTimerId = 103;
constexpr int kRefreshTimerMs = 50;
