<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
    <context>
        <name>CCommDlg</name>
        <message>
            <source>查找设备</source>
            <translation>Find Device</translation>
        </message>
        <message>
            <source>脱机使用</source>
            <translation>Work Offline</translation>
        </message>
        <message>
            <source>伺服驱动器通信设置</source>
            <translation>Servo Drive Communication</translation>
        </message>
        <message>
            <source>通信模式:</source>
            <translation>Link type:</translation>
        </message>
        <message>
            <source>通信端口:</source>
            <translation>Port:</translation>
        </message>
        <message>
            <source>波特率:</source>
            <translation>Baud rate:</translation>
        </message>
        <message>
            <source>设备号:</source>
            <translation>Station:</translation>
        </message>
        <message>
            <source>断 开</source>
            <translation>Disconnect</translation>
        </message>
        <message>
            <source>连 接</source>
            <translation>Connect</translation>
        </message>
        <message>
            <source>断开连接失败，请检查线路与设备！</source>
            <translation>Disconnecting failed. Check the cable and the device!</translation>
        </message>
        <message>
            <source>连接失败,可能线路异常或端口被占用!</source>
            <translation>Connection failed. The line may be faulty or the port in use!</translation>
        </message>
        <message>
            <source>连接驱动器失败，请检查通信线路或设备机号是否异常！</source>
            <translation>No drive answered. Check the communication line and the station number!</translation>
        </message>
        <message>
            <source>停 止</source>
            <translation>Stop</translation>
        </message>
        <message>
            <source>没有找到相关驱动器!</source>
            <translation>No drive found!</translation>
        </message>
        <message>
            <source>完成:</source>
            <translation>Done: </translation>
        </message>
        <message>
            <source>找到设备:</source>
            <translation>Device found: </translation>
        </message>
        <message>
            <source>(脱机使用)</source>
            <translation>(Offline)</translation>
        </message>
        <message>
            <source>通信</source>
            <translation>Communication</translation>
        </message>
    </context>
    <context>
        <name>CDriveLink</name>
        <message>
            <source>USB通信该功能还没有完成！</source>
            <translation>This function is not yet available for USB communication!</translation>
        </message>
    </context>
    <context>
        <name>CEnvSettingDlg</name>
        <message>
            <source>环境设置</source>
            <translation>Environment Settings</translation>
        </message>
        <message>
            <source>等待接收超时(ms)</source>
            <translation>Reply time-out (ms)</translation>
        </message>
        <message>
            <source>保 存</source>
            <translation>Save</translation>
        </message>
    </context>
    <context>
        <name>CMainFrame</name>
        <message>
            <source>语 言</source>
            <translation>Language</translation>
        </message>
        <message>
            <source>简体中文</source>
            <translation>Simplified Chinese</translation>
        </message>
        <message>
            <source>English</source>
            <translation>English</translation>
        </message>
        <message>
            <source>通 信</source>
            <translation>Communication</translation>
        </message>
        <message>
            <source>连接驱动器</source>
            <translation>Connect Drive</translation>
        </message>
        <message>
            <source>退 出</source>
            <translation>Exit</translation>
        </message>
        <message>
            <source>显 示</source>
            <translation>View</translation>
        </message>
        <message>
            <source>参数存储管理</source>
            <translation>Parameter Management</translation>
        </message>
        <message>
            <source>保存驱动器参数</source>
            <translation>Save Drive Parameters</translation>
        </message>
        <message>
            <source>波形曲线</source>
            <translation>Waveforms</translation>
        </message>
        <message>
            <source>运行测试</source>
            <translation>Trial Run</translation>
        </message>
        <message>
            <source>警 报</source>
            <translation>Alarms</translation>
        </message>
        <message>
            <source>环境参数设置</source>
            <translation>Environment Settings</translation>
        </message>
        <message>
            <source>功能</source>
            <translation>Functions</translation>
        </message>
        <message>
            <source>Pr 模式</source>
            <translation>Pr Mode</translation>
        </message>
        <message>
            <source>E-CAM模式</source>
            <translation>E-CAM Mode</translation>
        </message>
        <message>
            <source>指令编程</source>
            <translation>Command Programming</translation>
        </message>
        <message>
            <source>监控状态</source>
            <translation>Monitor</translation>
        </message>
        <message>
            <source>编码器管理</source>
            <translation>Encoder Management</translation>
        </message>
        <message>
            <source>软件重置</source>
            <translation>Software Reset</translation>
        </message>
        <message>
            <source>工 具</source>
            <translation>Tools</translation>
        </message>
        <message>
            <source>串口调试工具</source>
            <translation>Serial Debug Tool</translation>
        </message>
        <message>
            <source>USB 调试工具</source>
            <translation>USB Debug Tool</translation>
        </message>
        <message>
            <source>计 算 器</source>
            <translation>Calculator</translation>
        </message>
        <message>
            <source>帮 助</source>
            <translation>Help</translation>
        </message>
        <message>
            <source>平台信息</source>
            <translation>Platform Information</translation>
        </message>
        <message>
            <source>Pr模式</source>
            <translation>Pr Mode</translation>
        </message>
        <message>
            <source>电子凸轮</source>
            <translation>Electronic Cam</translation>
        </message>
        <message>
            <source>保存驱动器当前[用户参数区]参数</source>
            <translation>Save the drive's current parameters [user area]</translation>
        </message>
        <message>
            <source>确定退出软件吗?</source>
            <translation>Do you want to exit the program?</translation>
        </message>
        <message>
            <source>退出</source>
            <translation>Exit</translation>
        </message>
    </context>
    <context>
        <name>CPlatformInfoDlg</name>
        <message>
            <source>平台信息</source>
            <translation>Platform Information</translation>
        </message>
        <message>
            <source>(空)</source>
            <translation>(empty)</translation>
        </message>
        <message>
            <source>电脑软件：</source>
            <translation>PC software:</translation>
        </message>
        <message>
            <source>驱动器型号：</source>
            <translation>Drive model:</translation>
        </message>
        <message>
            <source>驱动器软件：</source>
            <translation>Drive software:</translation>
        </message>
        <message>
            <source>驱动器备注：</source>
            <translation>Drive remark:</translation>
        </message>
        <message>
            <source>电机型号：</source>
            <translation>Motor model:</translation>
        </message>
        <message>
            <source>额定电流：</source>
            <translation>Rated current:</translation>
        </message>
        <message>
            <source>额定转矩：</source>
            <translation>Rated torque:</translation>
        </message>
        <message>
            <source>额定转速：</source>
            <translation>Rated speed:</translation>
        </message>
        <message>
            <source>额定功率：</source>
            <translation>Rated power:</translation>
        </message>
        <message>
            <source>电机备注：</source>
            <translation>Motor remark:</translation>
        </message>
        <message>
            <source>编码器相序：</source>
            <translation>Encoder phase order:</translation>
        </message>
        <message>
            <source>确 定</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>CTarvoSeriesView</name>
        <message>
            <source>确定退出软件吗?</source>
            <translation>Do you want to exit the program?</translation>
        </message>
        <message>
            <source>退出</source>
            <translation>Exit</translation>
        </message>
        <message>
            <source>保存驱动器当前设置成功!</source>
            <translation>The drive's current settings were saved!</translation>
        </message>
        <message>
            <source>保存成功</source>
            <translation>Saved</translation>
        </message>
        <message>
            <source>保存驱动器当前设置失败!</source>
            <translation>Saving the drive's current settings failed! </translation>
        </message>
        <message>
            <source>保存失败</source>
            <translation>Save Failed</translation>
        </message>
    </context>
    <context>
        <name>DriveIdentity</name>
        <message>
            <source>146 相序</source>
            <translation>146 phase order</translation>
        </message>
        <message>
            <source>0 相序</source>
            <translation>0 phase order</translation>
        </message>
        <message>
            <source>该型号驱动器不支持Pr模式！</source>
            <translation>This drive model does not support Pr mode!</translation>
        </message>
        <message>
            <source>Pr模式提示</source>
            <translation>Pr Mode</translation>
        </message>
        <message>
            <source>该驱动器不支持E-CAM功能.</source>
            <translation>This drive does not support the E-CAM function.</translation>
        </message>
        <message>
            <source>E-CAM提示</source>
            <translation>E-CAM</translation>
        </message>
        <message>
            <source>该驱动器不具备高精度编码功能，不必使用编码器管理模块！</source>
            <translation>This drive has no high-resolution encoder function; encoder management is not needed!</translation>
        </message>
        <message>
            <source>编码器提示</source>
            <translation>Encoder</translation>
        </message>
        <message>
            <source>该驱动器不支持监控功能.</source>
            <translation>This drive does not support this function.</translation>
        </message>
        <message>
            <source>监控器提示</source>
            <translation>Monitor</translation>
        </message>
        <message>
            <source>正在使用通信端口，请先关闭！</source>
            <translation> is using the communication port. Close it first!</translation>
        </message>
        <message>
            <source>通信被占用</source>
            <translation>Communication Busy</translation>
        </message>
    </context>
    <context>
        <name>Language</name>
        <message>
            <source>当前即是，无需切换!</source>
            <translation>This language is already in use; nothing to switch.</translation>
        </message>
        <message>
            <source>切换语言</source>
            <translation>Switch Language</translation>
        </message>
        <message>
            <source>已保存选择语言,请重新登陆软件,切换语言!</source>
            <translation>The language choice is saved. Restart the program to switch the language.</translation>
        </message>
        <message>
            <source>无法写入设置文件:</source>
            <translation>The settings file cannot be written:</translation>
        </message>
    </context>
    <context>
        <name>ParaDb</name>
        <message>
            <source>数据库连接失败，请检查数据库路径或名称!</source>
            <translation>Database connection failed, please check the database path or name!</translation>
        </message>
    </context>
</TS>
