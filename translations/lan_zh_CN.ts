<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutOrvane</name>
    <message>
        <source>&lt;h3&gt;Orvane CMS&lt;/h3&gt;&lt;p&gt;Orvane connects your cameras and recorders to the cloud, so that you can watch, share and manage them from phones, tablets, computers and TV sets wherever you are.&lt;/p&gt;&lt;p&gt;Please use the service only with devices that are authorised for it. Orvane is not responsible for devices that are not authorised for the service, nor for any access to a device that its owner did not allow.&lt;/p&gt;&lt;p&gt;We would like to hear what you think of Orvane: your comments and suggestions help us make it better.&lt;/p&gt;&lt;p&gt;Support: support@orvane.example&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Orvane CMS&lt;/h3&gt;&lt;p&gt;Orvane 通过云端连接您的摄像机和录像机，让您无论身在何处，都能在手机、平板电脑、电脑和电视上观看、分享和管理它们。&lt;/p&gt;&lt;p&gt;请仅将本服务用于已获授权的设备。对于未获本服务授权的设备，以及任何未经设备所有者允许的访问，Orvane 概不负责。&lt;/p&gt;&lt;p&gt;我们很想听听您对 Orvane 的看法：您的意见和建议能帮助我们做得更好。&lt;/p&gt;&lt;p&gt;技术支持：support@orvane.example&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>AccountCFg</name>
    <message>
        <source>Confim password</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>Edit name</source>
        <translation>修改昵称</translation>
    </message>
    <message>
        <source>Edit password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg)</source>
        <translation>图片 (*.png *.jpg)</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>Login out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Old password</source>
        <translation>旧密码</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>The picture is too large</source>
        <translation>图片太大</translation>
    </message>
    <message>
        <source>The two passwords do not match</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>CheckCam</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Testing connecting...</source>
        <translation>正在测试连接...</translation>
    </message>
</context>
<context>
    <name>DevBasicInfo</name>
    <message>
        <source>Basic information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Business channel</source>
        <translation>商业渠道</translation>
    </message>
    <message>
        <source>Collection equipment</source>
        <translation>收藏的设备</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备 ID</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Device information</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>设备型号</translation>
    </message>
    <message>
        <source>Devices shared to me</source>
        <translation>分享给我的设备</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>厂商</translation>
    </message>
    <message>
        <source>Official website</source>
        <translation>官方网站</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>所有者</translation>
    </message>
    <message>
        <source>Public device</source>
        <translation>公共设备</translation>
    </message>
    <message>
        <source>Secret share</source>
        <translation>私密分享</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>service phone</source>
        <translation>服务电话</translation>
    </message>
</context>
<context>
    <name>GetHeadPicture</name>
    <message>
        <source>Avatar picture is too big, can&apos;t load, please change!</source>
        <translation>头像图片太大，无法上传，请更换！</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Chang</source>
        <translation>更换</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Preview Picture</source>
        <translation>预览图片</translation>
    </message>
    <message>
        <source>The picture could not be saved</source>
        <translation>图片无法保存</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>InitializationCFG</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Format SD card</source>
        <translation>格式化SD卡</translation>
    </message>
    <message>
        <source>Format failed!</source>
        <translation>格式化失败！</translation>
    </message>
    <message>
        <source>Format success!</source>
        <translation>格式化成功！</translation>
    </message>
    <message>
        <source>Restart device</source>
        <translation>重启设备</translation>
    </message>
    <message>
        <source>Restart failed!</source>
        <translation>重启失败！</translation>
    </message>
    <message>
        <source>Restart success!</source>
        <translation>重启成功！</translation>
    </message>
    <message>
        <source>Restore factory settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Restore factory settings failed!</source>
        <translation>恢复出厂设置失败！</translation>
    </message>
    <message>
        <source>Restore factory settings success!</source>
        <translation>恢复出厂设置成功！</translation>
    </message>
    <message>
        <source>Sure to format SD card?</source>
        <translation>确定要格式化SD卡吗？</translation>
    </message>
    <message>
        <source>Sure to restart equipment?</source>
        <translation>确定要重启设备吗？</translation>
    </message>
    <message>
        <source>Sure to restore factory settings?</source>
        <translation>确定要恢复出厂设置吗？</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>MsgList</name>
    <message>
        <source>Alarm information</source>
        <translation>报警消息</translation>
    </message>
    <message>
        <source>System message</source>
        <translation>系统消息</translation>
    </message>
</context>
<context>
    <name>MsgList_alarm</name>
    <message>
        <source>No alarm message</source>
        <translation>没有报警消息</translation>
    </message>
</context>
<context>
    <name>MsgList_alarm_Dialog</name>
    <message>
        <source>Alarm Message</source>
        <translation>报警消息</translation>
    </message>
</context>
<context>
    <name>MyHintWinDlg</name>
    <message>
        <source>Device is offline(Please use the phone APP set up device online first)</source>
        <translation>设备已离线（请先用手机APP将设备设置在线）</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Presentation</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>MyShareOutDeviceListDlg</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to cancel share to %1</source>
        <translation>取消分享给 %1 失败</translation>
    </message>
    <message>
        <source>Not sharing out</source>
        <translation>未分享</translation>
    </message>
    <message>
        <source>Share List</source>
        <translation>分享列表</translation>
    </message>
</context>
<context>
    <name>OrvaDeviceInfo</name>
    <message>
        <source>Alarm Message</source>
        <translation>报警消息</translation>
    </message>
    <message>
        <source>Collect device</source>
        <translation>收藏设备</translation>
    </message>
    <message>
        <source>Config Device</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>删除设备</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to collect device!</source>
        <translation>收藏设备失败！</translation>
    </message>
    <message>
        <source>Failed to remove device!</source>
        <translation>取消收藏失败！</translation>
    </message>
    <message>
        <source>Share device</source>
        <translation>分享设备</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>collect device successful!</source>
        <translation>收藏设备成功！</translation>
    </message>
    <message>
        <source>remove collect</source>
        <translation>取消收藏</translation>
    </message>
    <message>
        <source>remove collect device successful!</source>
        <translation>取消收藏成功！</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>UserConfig_myCollectionBox</name>
    <message>
        <source>Failed to cancel the collection of device</source>
        <translation>取消收藏设备失败</translation>
    </message>
    <message>
        <source>Failed to collect device</source>
        <translation>收藏设备失败</translation>
    </message>
    <message>
        <source>unknowAddress</source>
        <translation>未知地址</translation>
    </message>
</context>
<context>
    <name>UserConfig_myDeviceBox</name>
    <message>
        <source>Alarm Message</source>
        <translation>报警消息</translation>
    </message>
    <message>
        <source>Config Device</source>
        <translation>设备配置</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Failed to cancel the collection of device</source>
        <translation>取消收藏设备失败</translation>
    </message>
    <message>
        <source>Failed to collect device</source>
        <translation>收藏设备失败</translation>
    </message>
    <message>
        <source>Failed to delete device</source>
        <translation>删除设备失败</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>Share List</source>
        <translation>分享列表</translation>
    </message>
    <message>
        <source>Sure to delete device &quot;%1&quot;</source>
        <translation>确定删除设备“%1”吗</translation>
    </message>
    <message>
        <source>The device is not online</source>
        <translation>设备不在线</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Share Type</source>
        <translation>分享类型</translation>
    </message>
    <message>
        <source>Private</source>
        <translation>私有</translation>
    </message>
    <message>
        <source>Share to video square</source>
        <translation>分享到视频广场</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>All users</source>
        <translation>所有用户</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to set public share</source>
        <translation>设置公开分享失败</translation>
    </message>
    <message>
        <source>Failed to cancel public share</source>
        <translation>取消公开分享失败</translation>
    </message>
    <message>
        <source>Failed to cancel share to %1</source>
        <translation>取消分享给 %1 失败</translation>
    </message>
</context>
<context>
    <name>UserInfoShow</name>
    <message>
        <source>Dialog</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Not set the signature</source>
        <translation>未设置签名</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>用户信息</translation>
    </message>
    <message>
        <source>User information</source>
        <translation>用户信息</translation>
    </message>
    <message>
        <source>user id</source>
        <translation>用户ID</translation>
    </message>
    <message>
        <source>user name</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>head ico</source>
        <translation>头像</translation>
    </message>
</context>
<context>
    <name>Userconfig</name>
    <message>
        <source>My Device</source>
        <translation>我的设备</translation>
    </message>
    <message>
        <source>My collection</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <source>Private</source>
        <translation>私有</translation>
    </message>
    <message>
        <source>Public</source>
        <translation>公开</translation>
    </message>
    <message>
        <source>Share to me</source>
        <translation>分享给我</translation>
    </message>
    <message>
        <source>Sharing management</source>
        <translation>分享管理</translation>
    </message>
</context>
<context>
    <name>VideoPlayer</name>
    <message>
        <source>Error: </source>
        <translation>错误：</translation>
    </message>
    <message>
        <source>Open Movie</source>
        <translation>打开影片</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>打开...</translation>
    </message>
</context>
<context>
    <name>adddevice</name>
    <message>
        <source>Add Device</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>Add devices</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备ID</translation>
    </message>
    <message>
        <source>Device is offline and failed Add!</source>
        <translation>设备已离线，添加失败！</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed Add!</source>
        <translation>添加失败！</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Please enter the device ID</source>
        <translation>请输入设备ID</translation>
    </message>
    <message>
        <source>Please enter the device ID!</source>
        <translation>请输入设备ID！</translation>
    </message>
    <message>
        <source>Please enter the device name</source>
        <translation>请输入设备名称</translation>
    </message>
    <message>
        <source>Please enter the device name!</source>
        <translation>请输入设备名称！</translation>
    </message>
    <message>
        <source>Success Add!</source>
        <translation>添加成功！</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>audioDevices</name>
    <message>
        <source>No microphone was found on this computer.</source>
        <translation>这台电脑上没有找到麦克风。</translation>
    </message>
    <message>
        <source>No sound output device was found on this computer.</source>
        <translation>这台电脑上没有找到声音输出设备。</translation>
    </message>
    <message>
        <source>The microphone cannot record in a format the camera can take.</source>
        <translation>麦克风无法以摄像机支持的格式录音。</translation>
    </message>
    <message>
        <source>The microphone could not be opened.</source>
        <translation>无法打开麦克风。</translation>
    </message>
    <message>
        <source>The sound output device cannot play the camera&apos;s sound.</source>
        <translation>声音输出设备无法播放摄像机的声音。</translation>
    </message>
    <message>
        <source>The sound output device could not be opened.</source>
        <translation>无法打开声音输出设备。</translation>
    </message>
</context>
<context>
    <name>camsData</name>
    <message>
        <source>Account not exist</source>
        <translation>账号不存在</translation>
    </message>
    <message>
        <source>Account not valid</source>
        <translation>账号无效</translation>
    </message>
    <message>
        <source>Agent distribution system ID exceeds the maximum value allowed</source>
        <translation>代理商分配的系统ID超过允许的最大值</translation>
    </message>
    <message>
        <source>Agent is not available</source>
        <translation>代理商不可用</translation>
    </message>
    <message>
        <source>Agent not exist</source>
        <translation>代理商不存在</translation>
    </message>
    <message>
        <source>Agent status invalid</source>
        <translation>代理商状态无效</translation>
    </message>
    <message>
        <source>Agent user name and password not match</source>
        <translation>代理商用户名与密码不匹配</translation>
    </message>
    <message>
        <source>Agent user not exist</source>
        <translation>代理商用户不存在</translation>
    </message>
    <message>
        <source>Agent_user and agent_pass do not match</source>
        <translation>agent_user与agent_pass不匹配</translation>
    </message>
    <message>
        <source>Already activated</source>
        <translation>已激活</translation>
    </message>
    <message>
        <source>Already added</source>
        <translation>已添加</translation>
    </message>
    <message>
        <source>Already exists</source>
        <translation>已存在</translation>
    </message>
    <message>
        <source>Already followed</source>
        <translation>已关注</translation>
    </message>
    <message>
        <source>Already public shared</source>
        <translation>已公开分享</translation>
    </message>
    <message>
        <source>Already registered</source>
        <translation>已注册</translation>
    </message>
    <message>
        <source>Already shared</source>
        <translation>已分享</translation>
    </message>
    <message>
        <source>Already solved</source>
        <translation>已处理</translation>
    </message>
    <message>
        <source>An error occurred when submitted data to the platform</source>
        <translation>向平台提交数据时出错</translation>
    </message>
    <message>
        <source>App type error</source>
        <translation>应用类型错误</translation>
    </message>
    <message>
        <source>Authentication error,please log in again</source>
        <translation>认证错误，请重新登录</translation>
    </message>
    <message>
        <source>Bell reporting query error</source>
        <translation>门铃上报查询错误</translation>
    </message>
    <message>
        <source>Body parameter error</source>
        <translation>请求体参数错误</translation>
    </message>
    <message>
        <source>Body to array error</source>
        <translation>请求体转数组错误</translation>
    </message>
    <message>
        <source>CMD parameter is not set.</source>
        <translation>未设置CMD参数。</translation>
    </message>
    <message>
        <source>Centre device ID not exist</source>
        <translation>中心设备ID不存在</translation>
    </message>
    <message>
        <source>Chip code error</source>
        <translation>芯片代码错误</translation>
    </message>
    <message>
        <source>Cloud storage can not open</source>
        <translation>云存储无法开通</translation>
    </message>
    <message>
        <source>Code type error</source>
        <translation>代码类型错误</translation>
    </message>
    <message>
        <source>Command parameter error</source>
        <translation>命令参数错误</translation>
    </message>
    <message>
        <source>Connection time-out,please try again</source>
        <translation>连接超时，请重试</translation>
    </message>
    <message>
        <source>Core code error</source>
        <translation>核心代码错误</translation>
    </message>
    <message>
        <source>Corresponding order not found</source>
        <translation>未找到对应的订单</translation>
    </message>
    <message>
        <source>Corresponding scenarios query error</source>
        <translation>对应场景查询错误</translation>
    </message>
    <message>
        <source>Corresponding service not found</source>
        <translation>未找到对应的服务</translation>
    </message>
    <message>
        <source>Device ID not exist</source>
        <translation>设备ID不存在</translation>
    </message>
    <message>
        <source>Device IDS request error</source>
        <translation>设备ID请求错误</translation>
    </message>
    <message>
        <source>Device id cannot be empty, and can not be the same</source>
        <translation>设备ID不能为空，且不能相同</translation>
    </message>
    <message>
        <source>Device info not found</source>
        <translation>未找到设备信息</translation>
    </message>
    <message>
        <source>Device info not match</source>
        <translation>设备信息不匹配</translation>
    </message>
    <message>
        <source>Device status error</source>
        <translation>设备状态错误</translation>
    </message>
    <message>
        <source>Do not have permission</source>
        <translation>没有权限</translation>
    </message>
    <message>
        <source>Does not support the action parameters</source>
        <translation>不支持该操作参数</translation>
    </message>
    <message>
        <source>Edit error</source>
        <translation>编辑错误</translation>
    </message>
    <message>
        <source>Error CMD</source>
        <translation>命令错误</translation>
    </message>
    <message>
        <source>Fail to connect network</source>
        <translation>网络连接失败</translation>
    </message>
    <message>
        <source>Fail to connect server, please log in again</source>
        <translation>连接服务器失败，请重新登录</translation>
    </message>
    <message>
        <source>Fail to follow</source>
        <translation>关注失败</translation>
    </message>
    <message>
        <source>Fail to obtain device information,cannot check ROM</source>
        <translation>获取设备信息失败，无法检查固件</translation>
    </message>
    <message>
        <source>Fail to obtain device, cannot check ROM</source>
        <translation>获取设备失败，无法检查固件</translation>
    </message>
    <message>
        <source>Fail to obtain product code, cannot check ROM</source>
        <translation>获取产品代码失败，无法检查固件</translation>
    </message>
    <message>
        <source>Fail to resolute domain name,please check network</source>
        <translation>域名解析失败，请检查网络</translation>
    </message>
    <message>
        <source>Fail to send activate email, please check email address again</source>
        <translation>发送激活邮件失败，请检查邮箱地址</translation>
    </message>
    <message>
        <source>Fail to send activate message,please try again later</source>
        <translation>发送激活短信失败，请稍后再试</translation>
    </message>
    <message>
        <source>Fail to set device active time</source>
        <translation>设置设备激活时间失败</translation>
    </message>
    <message>
        <source>Fail to upload test data</source>
        <translation>上传检测数据失败</translation>
    </message>
    <message>
        <source>Failed as you are not device owner</source>
        <translation>失败，您不是设备的所有者</translation>
    </message>
    <message>
        <source>Gets the user device error, ROM cannot check</source>
        <translation>获取用户设备出错，无法检查固件</translation>
    </message>
    <message>
        <source>Gets the user equipment of the productcode error, ROM cannot check</source>
        <translation>获取用户设备的产品代码出错，无法检查固件</translation>
    </message>
    <message>
        <source>Incorrect JSON format.</source>
        <translation>JSON格式不正确。</translation>
    </message>
    <message>
        <source>Incorrect data type</source>
        <translation>数据类型不正确</translation>
    </message>
    <message>
        <source>Incorrect email format</source>
        <translation>邮箱格式不正确</translation>
    </message>
    <message>
        <source>Incorrect message pushing value</source>
        <translation>消息推送值不正确</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>密码不正确</translation>
    </message>
    <message>
        <source>Incorrect username/password</source>
        <translation>用户名或密码错误</translation>
    </message>
    <message>
        <source>Incorrect verification code</source>
        <translation>验证码不正确</translation>
    </message>
    <message>
        <source>Invalid access parameter</source>
        <translation>无效的访问参数</translation>
    </message>
    <message>
        <source>Invalid mobile number</source>
        <translation>手机号无效</translation>
    </message>
    <message>
        <source>Invalid test data</source>
        <translation>无效的检测数据</translation>
    </message>
    <message>
        <source>Is not a valid DeviceID parameters</source>
        <translation>不是有效的设备ID参数</translation>
    </message>
    <message>
        <source>Lack ID parameter</source>
        <translation>缺少ID参数</translation>
    </message>
    <message>
        <source>Lack necessary parameter in service</source>
        <translation>服务缺少必要参数</translation>
    </message>
    <message>
        <source>Lack necessary parameter in share</source>
        <translation>分享缺少必要参数</translation>
    </message>
    <message>
        <source>Lack page parameter</source>
        <translation>缺少page参数</translation>
    </message>
    <message>
        <source>Lack page size parameter</source>
        <translation>缺少page size参数</translation>
    </message>
    <message>
        <source>Lack port parameter</source>
        <translation>缺少端口参数</translation>
    </message>
    <message>
        <source>Latest ROM already</source>
        <translation>已是最新固件</translation>
    </message>
    <message>
        <source>Latest version already</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Logged in elsewhere</source>
        <translation>已在别处登录</translation>
    </message>
    <message>
        <source>Login cancelled</source>
        <translation>已取消登录</translation>
    </message>
    <message>
        <source>Message push setting</source>
        <translation>消息推送设置</translation>
    </message>
    <message>
        <source>Network error-8010</source>
        <translation>网络错误-8010</translation>
    </message>
    <message>
        <source>Network error-8011</source>
        <translation>网络错误-8011</translation>
    </message>
    <message>
        <source>Network error-8012</source>
        <translation>网络错误-8012</translation>
    </message>
    <message>
        <source>Network error-8013</source>
        <translation>网络错误-8013</translation>
    </message>
    <message>
        <source>Network error-8014</source>
        <translation>网络错误-8014</translation>
    </message>
    <message>
        <source>Network error-8015</source>
        <translation>网络错误-8015</translation>
    </message>
    <message>
        <source>Network error-8017</source>
        <translation>网络错误-8017</translation>
    </message>
    <message>
        <source>Network error-8018</source>
        <translation>网络错误-8018</translation>
    </message>
    <message>
        <source>Network error-8019</source>
        <translation>网络错误-8019</translation>
    </message>
    <message>
        <source>Network error-8020</source>
        <translation>网络错误-8020</translation>
    </message>
    <message>
        <source>New scenario device error</source>
        <translation>新建场景设备错误</translation>
    </message>
    <message>
        <source>No Agent User</source>
        <translation>没有代理商用户</translation>
    </message>
    <message>
        <source>No device yet, cannot check ROM</source>
        <translation>还没有设备，无法检查固件</translation>
    </message>
    <message>
        <source>No manufacturer information</source>
        <translation>没有厂商信息</translation>
    </message>
    <message>
        <source>No need to upgrade</source>
        <translation>无需升级</translation>
    </message>
    <message>
        <source>No product information</source>
        <translation>没有产品信息</translation>
    </message>
    <message>
        <source>No service information</source>
        <translation>没有服务信息</translation>
    </message>
    <message>
        <source>No this account</source>
        <translation>没有此账号</translation>
    </message>
    <message>
        <source>Not followed,cannot cancel</source>
        <translation>未关注，无法取消</translation>
    </message>
    <message>
        <source>Not shared, cannot cancel</source>
        <translation>未分享，无法取消</translation>
    </message>
    <message>
        <source>Order not found</source>
        <translation>未找到订单</translation>
    </message>
    <message>
        <source>Page or page size parameter must be bigger than 0</source>
        <translation>page或page size参数必须大于0</translation>
    </message>
    <message>
        <source>Page or page_size is not correct</source>
        <translation>page或page_size不正确</translation>
    </message>
    <message>
        <source>Page parameter must be bigger than 0</source>
        <translation>page参数必须大于0</translation>
    </message>
    <message>
        <source>Page size parameter must be bigger than 0</source>
        <translation>page size参数必须大于0</translation>
    </message>
    <message>
        <source>Parameter transmission error</source>
        <translation>参数传递错误</translation>
    </message>
    <message>
        <source>Password could not be less than 6 letters</source>
        <translation>密码不能少于6位</translation>
    </message>
    <message>
        <source>Platform data error</source>
        <translation>平台数据错误</translation>
    </message>
    <message>
        <source>Platform error,please try again later</source>
        <translation>平台错误，请稍后再试</translation>
    </message>
    <message>
        <source>Price not obtained</source>
        <translation>未获取到价格</translation>
    </message>
    <message>
        <source>Product code error</source>
        <translation>产品代码错误</translation>
    </message>
    <message>
        <source>Proxy username password does not match</source>
        <translation>代理用户名与密码不匹配</translation>
    </message>
    <message>
        <source>Pushing message not exist</source>
        <translation>推送消息不存在</translation>
    </message>
    <message>
        <source>Query error</source>
        <translation>查询错误</translation>
    </message>
    <message>
        <source>Registered mail is not legitimate</source>
        <translation>注册邮箱不合法</translation>
    </message>
    <message>
        <source>Registered phone number is not legitimate</source>
        <translation>注册手机号不合法</translation>
    </message>
    <message>
        <source>Request information error, please try later</source>
        <translation>请求信息错误，请稍后再试</translation>
    </message>
    <message>
        <source>Request scenarios error</source>
        <translation>请求场景错误</translation>
    </message>
    <message>
        <source>Request_id parameter is missing.</source>
        <translation>缺少Request_id参数。</translation>
    </message>
    <message>
        <source>Scenario device replacement error</source>
        <translation>场景设备替换错误</translation>
    </message>
    <message>
        <source>Scenarios replacement error</source>
        <translation>场景替换错误</translation>
    </message>
    <message>
        <source>Scheme code error</source>
        <translation>方案代码错误</translation>
    </message>
    <message>
        <source>Send confirmation message failed</source>
        <translation>发送确认消息失败</translation>
    </message>
    <message>
        <source>Send the validation message failed</source>
        <translation>发送验证消息失败</translation>
    </message>
    <message>
        <source>Server error</source>
        <translation>服务器错误</translation>
    </message>
    <message>
        <source>Service degraded</source>
        <translation>服务已降级</translation>
    </message>
    <message>
        <source>Service expired</source>
        <translation>服务已过期</translation>
    </message>
    <message>
        <source>Service not found</source>
        <translation>未找到服务</translation>
    </message>
    <message>
        <source>Service not opened,cannot close</source>
        <translation>服务未开通，无法关闭</translation>
    </message>
    <message>
        <source>Session key does not exist</source>
        <translation>会话密钥不存在</translation>
    </message>
    <message>
        <source>Specified scenarios not exist</source>
        <translation>指定的场景不存在</translation>
    </message>
    <message>
        <source>Status query error</source>
        <translation>状态查询错误</translation>
    </message>
    <message>
        <source>Submit failed</source>
        <translation>提交失败</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Test error,please check network</source>
        <translation>检测出错，请检查网络</translation>
    </message>
    <message>
        <source>The Device ID does not exist</source>
        <translation>设备ID不存在</translation>
    </message>
    <message>
        <source>The Device state is not available</source>
        <translation>设备状态不可用</translation>
    </message>
    <message>
        <source>The ID need to remove is empty</source>
        <translation>要删除的ID为空</translation>
    </message>
    <message>
        <source>The agent does not exist</source>
        <translation>代理商不存在</translation>
    </message>
    <message>
        <source>The agent state is not available</source>
        <translation>代理商状态不可用</translation>
    </message>
    <message>
        <source>The agent user name password does not match</source>
        <translation>代理商用户名与密码不匹配</translation>
    </message>
    <message>
        <source>The device ID has been added by other users</source>
        <translation>该设备ID已被其他用户添加</translation>
    </message>
    <message>
        <source>The device ID to delete does not belong to the agent</source>
        <translation>要删除的设备ID不属于该代理商</translation>
    </message>
    <message>
        <source>The device does not belong to the user</source>
        <translation>设备不属于该用户</translation>
    </message>
    <message>
        <source>The device has been shared with the user</source>
        <translation>设备已分享给该用户</translation>
    </message>
    <message>
        <source>The device has no information corresponding to the manufacturer</source>
        <translation>设备没有对应的厂商信息</translation>
    </message>
    <message>
        <source>The device is not open service, unable to obtain the list of services</source>
        <translation>设备未开通服务，无法获取服务列表</translation>
    </message>
    <message>
        <source>The device is not shared, cannot cancel</source>
        <translation>设备未分享，无法取消</translation>
    </message>
    <message>
        <source>The equipment does not have the corresponding product information</source>
        <translation>设备没有对应的产品信息</translation>
    </message>
    <message>
        <source>The login took too long and was given up</source>
        <translation>登录超时，已放弃</translation>
    </message>
    <message>
        <source>The login was interrupted</source>
        <translation>登录被中断</translation>
    </message>
    <message>
        <source>The new password is too short</source>
        <translation>新密码太短</translation>
    </message>
    <message>
        <source>The picture has been in existence, delete failed</source>
        <translation>图片已存在，删除失败</translation>
    </message>
    <message>
        <source>The service addresses could not be found, please check the network</source>
        <translation>无法获取服务地址，请检查网络</translation>
    </message>
    <message>
        <source>The user does not belong to the agent</source>
        <translation>用户不属于该代理商</translation>
    </message>
    <message>
        <source>The user has already been activated</source>
        <translation>用户已激活</translation>
    </message>
    <message>
        <source>The user is not logged</source>
        <translation>用户未登录</translation>
    </message>
    <message>
        <source>The user name and password does not match</source>
        <translation>用户名与密码不匹配</translation>
    </message>
    <message>
        <source>The user state is not available</source>
        <translation>用户状态不可用</translation>
    </message>
    <message>
        <source>There is no corresponding update to the Rom</source>
        <translation>没有对应的固件更新</translation>
    </message>
    <message>
        <source>This Scenario not exist</source>
        <translation>该场景不存在</translation>
    </message>
    <message>
        <source>This user name already exists</source>
        <translation>该用户名已存在</translation>
    </message>
    <message>
        <source>Unknow error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Unknown body</source>
        <translation>未知的请求体</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Unsupported operation</source>
        <translation>不支持的操作</translation>
    </message>
    <message>
        <source>User does not exist</source>
        <translation>用户不存在</translation>
    </message>
    <message>
        <source>User does not exist or the user state is not available</source>
        <translation>用户不存在或用户状态不可用</translation>
    </message>
    <message>
        <source>User not exist</source>
        <translation>用户不存在</translation>
    </message>
    <message>
        <source>User unknown error</source>
        <translation>用户未知错误</translation>
    </message>
    <message>
        <source>Username length less than 6</source>
        <translation>用户名长度少于6位</translation>
    </message>
    <message>
        <source>Users without device is unable to detect Rom</source>
        <translation>用户没有设备，无法检测固件</translation>
    </message>
    <message>
        <source>Verification code error</source>
        <translation>验证码错误</translation>
    </message>
    <message>
        <source>Verification code expired</source>
        <translation>验证码已过期</translation>
    </message>
    <message>
        <source>Verification code expired, please request again</source>
        <translation>验证码已过期，请重新获取</translation>
    </message>
    <message>
        <source>currency conflict</source>
        <translation>币种冲突</translation>
    </message>
    <message>
        <source>incorrect user name or password</source>
        <translation>用户名或密码不正确</translation>
    </message>
    <message>
        <source>product_code error</source>
        <translation>product_code错误</translation>
    </message>
    <message>
        <source>scheme_code error</source>
        <translation>scheme_code错误</translation>
    </message>
</context>
<context>
    <name>cancellableBusyDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>configDeviceDialog2</name>
    <message>
        <source>Device settings</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>Dev Name:</source>
        <translation>设备名称：</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID：</translation>
    </message>
    <message>
        <source>Message notification</source>
        <translation>消息通知</translation>
    </message>
    <message>
        <source>Security settings</source>
        <translation>安全设置</translation>
    </message>
    <message>
        <source>Parameter setting</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Storage management</source>
        <translation>存储管理</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>After login account can do this!</source>
        <translation>登录账号后才能进行此操作！</translation>
    </message>
    <message>
        <source>My equipment can do this!</source>
        <translation>仅自己的设备可以进行此操作！</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Setting the message failed!</source>
        <translation>设置消息通知失败！</translation>
    </message>
    <message>
        <source>Setting the message close failed!</source>
        <translation>关闭消息通知失败！</translation>
    </message>
    <message>
        <source>Setting the message open failed!</source>
        <translation>开启消息通知失败！</translation>
    </message>
    <message>
        <source>The device is offline</source>
        <translation>设备已离线</translation>
    </message>
    <message>
        <source>Set Device Name</source>
        <translation>设置设备名称</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Name can not be empty!</source>
        <translation>名称不能为空！</translation>
    </message>
    <message>
        <source>Failed to set device name</source>
        <translation>设置设备名称失败</translation>
    </message>
</context>
<context>
    <name>AlarmStorageServiceCFG</name>
    <message>
        <source>Cloud storage</source>
        <translation>云存储</translation>
    </message>
    <message>
        <source>Alarm storage service</source>
        <translation>报警存储服务</translation>
    </message>
    <message>
        <source>Terminal equipment alarm occurred events will be uploaded to the cloud to save, you can view the alarm content occur at any time during the setting time</source>
        <translation>终端设备发生的报警事件将上传到云端保存，在设置的时间内可随时查看报警内容</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source> 7 days</source>
        <translation> 7 天</translation>
    </message>
    <message>
        <source>15 days</source>
        <translation>15 天</translation>
    </message>
    <message>
        <source>30days</source>
        <translation>30天</translation>
    </message>
    <message>
        <source>60 days</source>
        <translation>60 天</translation>
    </message>
    <message>
        <source>90 days</source>
        <translation>90 天</translation>
    </message>
    <message>
        <source>120 days</source>
        <translation>120 天</translation>
    </message>
    <message>
        <source>180 days</source>
        <translation>180 天</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>%1(%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>Failed to load cloud storage setting</source>
        <translation>加载云存储设置失败</translation>
    </message>
    <message>
        <source>Please select a type</source>
        <translation>请选择一种类型</translation>
    </message>
    <message>
        <source>Failed to set alarm storage sarvice</source>
        <translation>设置报警存储服务失败</translation>
    </message>
</context>
<context>
    <name>basicInfoConfig</name>
    <message>
        <source>Device name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备ID</translation>
    </message>
    <message>
        <source>Set Device Name</source>
        <translation>设置设备名称</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to set device name</source>
        <translation>设置设备名称失败</translation>
    </message>
</context>
<context>
    <name>configDeviceDialog</name>
    <message>
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>存储</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>The device is offline</source>
        <translation>设备已离线</translation>
    </message>
</context>
<context>
    <name>securitySet</name>
    <message>
        <source>Security settings</source>
        <translation>安全设置</translation>
    </message>
    <message>
        <source>Motion detection/level</source>
        <translation>移动侦测/灵敏度</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Sound detection/level</source>
        <translation>声音侦测/灵敏度</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Save Failed</source>
        <translation>保存失败</translation>
    </message>
</context>
<context>
    <name>storageCfG</name>
    <message>
        <source>Storage management</source>
        <translation>存储管理</translation>
    </message>
    <message>
        <source>Cloud storage</source>
        <translation>云存储</translation>
    </message>
    <message>
        <source>SD card plan management</source>
        <translation>SD卡录像计划管理</translation>
    </message>
</context>
<context>
    <name>decodeWidget</name>
    <message>
        <source>Show one channel full to record it.</source>
        <translation>请先全屏显示一个通道再录像。</translation>
    </message>
    <message>
        <source>The device is not playing.</source>
        <translation>设备未在播放。</translation>
    </message>
    <message>
        <source>The recording could not be started: %1</source>
        <translation>无法开始录像：%1</translation>
    </message>
    <message>
        <source>The recording could not be started: all four recorders are busy, or the file could not be made.</source>
        <translation>无法开始录像：四个录像通道都在使用，或无法创建文件。</translation>
    </message>
    <message>
        <source>The recording stopped: the disk is full or cannot be written.</source>
        <translation>录像已停止：磁盘已满或无法写入。</translation>
    </message>
</context>
<context>
    <name>deviceTimeCFG</name>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Device Time</source>
        <translation>设备时间</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to load time config</source>
        <translation>加载时间配置失败</translation>
    </message>
    <message>
        <source>Synchronization with computer</source>
        <translation>与电脑同步</translation>
    </message>
    <message>
        <source>The computer&apos;s time zone cannot be set on the device.</source>
        <translation>电脑的时区无法设置到设备上。</translation>
    </message>
    <message>
        <source>Time of device</source>
        <translation>设备时间</translation>
    </message>
    <message>
        <source>Time zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <source>ntp 1</source>
        <translation>NTP服务器1</translation>
    </message>
    <message>
        <source>ntp 2</source>
        <translation>NTP服务器2</translation>
    </message>
</context>
<context>
    <name>findkeyWindow</name>
    <message>
        <source>Eror(%1)</source>
        <translation>错误(%1)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Please confirm the new password</source>
        <translation>请确认新密码</translation>
    </message>
    <message>
        <source>Please enter a new password</source>
        <translation>请输入新密码</translation>
    </message>
    <message>
        <source>Please enter the verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation>请输入您的邮箱</translation>
    </message>
    <message>
        <source>Please enter your mobile phone number</source>
        <translation>请输入您的手机号码</translation>
    </message>
    <message>
        <source>Re send</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Retrieve by email</source>
        <translation>通过邮箱找回</translation>
    </message>
    <message>
        <source>Retrieve by phone</source>
        <translation>通过手机找回</translation>
    </message>
    <message>
        <source>Retrieve password through email</source>
        <translation>通过邮箱找回密码</translation>
    </message>
    <message>
        <source>Retrieve password through mobile phone</source>
        <translation>通过手机找回密码</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>再次发送</translation>
    </message>
    <message>
        <source>Send again after %1 seconds</source>
        <translation>%1秒后重新发送</translation>
    </message>
    <message>
        <source>Successfully modify the password, you can log in now!!</source>
        <translation>密码修改成功，现在可以登录了！</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Two password input is not consistent</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>Verification code has been sent to the email %1</source>
        <translation>验证码已发送到邮箱 %1</translation>
    </message>
    <message>
        <source>Verification code has been sent to the phone %1</source>
        <translation>验证码已发送到手机 %1</translation>
    </message>
</context>
<context>
    <name>flipScreenSetting</name>
    <message>
        <source>180rotation</source>
        <translation>旋转180°</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Flip Horizontal</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>Flip Vertical</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>The device did not take the new flip setting.</source>
        <translation>设备未接受新的翻转设置。</translation>
    </message>
    <message>
        <source>Upright</source>
        <translation>正常</translation>
    </message>
</context>
<context>
    <name>getImputStringDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>getUserNameAndPasswordDialog</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>用户名</translation>
    </message>
</context>
<context>
    <name>lanSet</name>
    <message>
        <source>Alternative DNS</source>
        <translation>备用DNS</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>DNS is too long</source>
        <translation>DNS太长</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Failed to load lan config</source>
        <translation>加载有线网络配置失败</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>Gateway is not in the correct format</source>
        <translation>网关格式不正确</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>IP address can not be empty</source>
        <translation>IP地址不能为空</translation>
    </message>
    <message>
        <source>IP address is not in the correct format</source>
        <translation>IP地址格式不正确</translation>
    </message>
    <message>
        <source>Lan Setting</source>
        <translation>有线网络设置</translation>
    </message>
    <message>
        <source>Net mask is not in the correct format</source>
        <translation>子网掩码格式不正确</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Preferred DNS</source>
        <translation>首选DNS</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>subnet mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>update</source>
        <translation>刷新</translation>
    </message>
</context>
<context>
    <name>localPicturePage</name>
    <message>
        <source>All Pictures</source>
        <translation>所有图片</translation>
    </message>
    <message>
        <source>My Pictures</source>
        <translation>我的图片</translation>
    </message>
</context>
<context>
    <name>localSearchResultWidget</name>
    <message>
        <source>Device Type:</source>
        <translation>设备型号：</translation>
    </message>
    <message>
        <source>Has been added</source>
        <translation>已被添加</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID：</translation>
    </message>
    <message>
        <source>Manufacturers:</source>
        <translation>厂商：</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Not be added</source>
        <translation>未被添加</translation>
    </message>
    <message>
        <source>Off-line</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>On-line</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>localSearchWondow</name>
    <message>
        <source>LAN search</source>
        <translation>局域网搜索</translation>
    </message>
</context>
<context>
    <name>localVideoPage</name>
    <message>
        <source>All Videos</source>
        <translation>所有录像</translation>
    </message>
    <message>
        <source>My Video</source>
        <translation>我的录像</translation>
    </message>
</context>
<context>
    <name>loginWindow</name>
    <message>
        <source>Activation</source>
        <translation>激活</translation>
    </message>
    <message>
        <source>Again password can&apos;t be empty!</source>
        <translation>重复密码不能为空！</translation>
    </message>
    <message>
        <source>Again password cannot be empty, please check!</source>
        <translation>重复密码不能为空，请检查！</translation>
    </message>
    <message>
        <source>Check code cannot be empty, please check!</source>
        <translation>验证码不能为空，请检查！</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Email/Phone Number</source>
        <translation>邮箱/手机号码</translation>
    </message>
    <message>
        <source>Email/Phone number</source>
        <translation>邮箱/手机号码</translation>
    </message>
    <message>
        <source>Enter the password (6~12)</source>
        <translation>请输入密码(6~12位)</translation>
    </message>
    <message>
        <source>Enter the password again</source>
        <translation>请再次输入密码</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Error(%1)</source>
        <translation>错误(%1)</translation>
    </message>
    <message>
        <source>Find password</source>
        <translation>找回密码</translation>
    </message>
    <message>
        <source>Local login</source>
        <translation>本地登录</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation>登录失败</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Password can&apos;t be empty!</source>
        <translation>密码不能为空！</translation>
    </message>
    <message>
        <source>Password cannot be empty, please check!</source>
        <translation>密码不能为空，请检查！</translation>
    </message>
    <message>
        <source>Please confirm the new password</source>
        <translation>请确认新密码</translation>
    </message>
    <message>
        <source>Please enter a new password</source>
        <translation>请输入新密码</translation>
    </message>
    <message>
        <source>Please enter the verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Please enter your email</source>
        <translation>请输入您的邮箱</translation>
    </message>
    <message>
        <source>Please enter your mobile phone number</source>
        <translation>请输入您的手机号码</translation>
    </message>
    <message>
        <source>Please enter your password</source>
        <translation>请输入您的密码</translation>
    </message>
    <message>
        <source>Re send</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>Remember password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Retrieve password</source>
        <translation>找回密码</translation>
    </message>
    <message>
        <source>Retrieve password through email</source>
        <translation>通过邮箱找回密码</translation>
    </message>
    <message>
        <source>Retrieve password through mobile phone</source>
        <translation>通过手机找回密码</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>再次发送</translation>
    </message>
    <message>
        <source>Send again after %1 seconds</source>
        <translation>%1秒后重新发送</translation>
    </message>
    <message>
        <source>Successful registration, please activate your account</source>
        <translation>注册成功，请激活您的账号</translation>
    </message>
    <message>
        <source>The password has been successfully modified!</source>
        <translation>密码修改成功！</translation>
    </message>
    <message>
        <source>The password was not remembered: no keychain could keep it.</source>
        <translation>密码未被记住：没有可保存它的钥匙串。</translation>
    </message>
    <message>
        <source>The two passwords input do not match</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Two password is not consistent, please check!</source>
        <translation>两次密码不一致，请检查！</translation>
    </message>
    <message>
        <source>User info can&apos;t empty !</source>
        <translation>用户信息不能为空！</translation>
    </message>
    <message>
        <source>User name can&apos;t be empty!</source>
        <translation>用户名不能为空！</translation>
    </message>
    <message>
        <source>Validation code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Verification code has been sent to the email %1</source>
        <translation>验证码已发送到邮箱 %1</translation>
    </message>
    <message>
        <source>Verification code has been sent to the phone %1</source>
        <translation>验证码已发送到手机 %1</translation>
    </message>
    <message>
        <source>Verification code was sent to your email</source>
        <translation>验证码已发送到您的邮箱</translation>
    </message>
    <message>
        <source>Verification code was sent to your phone</source>
        <translation>验证码已发送到您的手机</translation>
    </message>
    <message>
        <source>return to previous step</source>
        <translation>返回上一步</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Orvane CMS</source>
        <translation>Orvane CMS</translation>
    </message>
    <message>
        <source>Please login account before add equipment.</source>
        <translation>请先登录账号再添加设备。</translation>
    </message>
    <message>
        <source>Sure to close the program?</source>
        <translation>确定关闭程序吗？</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Your account has been logged on the other device</source>
        <translation>您的账号已在其他设备上登录</translation>
    </message>
</context>
<context>
    <name>manualAddWindow</name>
    <message>
        <source>Add devices</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备ID</translation>
    </message>
    <message>
        <source>Device ID can&apos;t be empty!</source>
        <translation>设备ID不能为空！</translation>
    </message>
    <message>
        <source>Device added successfully</source>
        <translation>设备添加成功</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to add device(%1)</source>
        <translation>添加设备失败(%1)</translation>
    </message>
    <message>
        <source>Like name can&apos;t be empty!</source>
        <translation>别名不能为空！</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Please enter the device ID</source>
        <translation>请输入设备ID</translation>
    </message>
    <message>
        <source>Please enter the device name</source>
        <translation>请输入设备名称</translation>
    </message>
    <message>
        <source>Please login account before add equipment.</source>
        <translation>请先登录账号再添加设备。</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>mediaPages</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Save Directory</source>
        <translation>保存目录</translation>
    </message>
    <message>
        <source>Sure to delete picure %1 ?</source>
        <translation>确定删除图片 %1 吗？</translation>
    </message>
    <message>
        <source>Sure to delete the record file?</source>
        <translation>确定删除该录像文件吗？</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>mediaStore</name>
    <message>
        <source>%1 is not a picture</source>
        <translation>%1 不是图片</translation>
    </message>
    <message>
        <source>%1 is not a recording</source>
        <translation>%1 不是录像文件</translation>
    </message>
    <message>
        <source>No new file could be created in %1 %2</source>
        <translation>无法在 %1 中创建新文件 %2</translation>
    </message>
    <message>
        <source>No picture folder is set</source>
        <translation>未设置图片文件夹</translation>
    </message>
    <message>
        <source>No video folder is set</source>
        <translation>未设置录像文件夹</translation>
    </message>
    <message>
        <source>The folder %1 could not be created</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>The picture %1 could not be deleted: %2</source>
        <translation>无法删除图片 %1：%2</translation>
    </message>
    <message>
        <source>The picture could not be written to %1</source>
        <translation>无法将图片写入 %1</translation>
    </message>
    <message>
        <source>The record file %1 could not be deleted: %2</source>
        <translation>无法删除录像文件 %1：%2</translation>
    </message>
    <message>
        <source>The recording %1 is still being written</source>
        <translation>录像 %1 仍在录制中</translation>
    </message>
</context>
<context>
    <name>movieBox</name>
    <message>
        <source>Damaged</source>
        <translation>已损坏</translation>
    </message>
    <message>
        <source>This recording was not finished and cannot be played.</source>
        <translation>此录像未完成，无法播放。</translation>
    </message>
    <message>
        <source>This recording was not finished when the program ended and cannot be played. It is kept on the disk until you delete it.</source>
        <translation>程序结束时此录像尚未完成，无法播放。它会一直保留在磁盘上，直到您将其删除。</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>msgList_sysytem</name>
    <message>
        <source>No system message</source>
        <translation>没有系统消息</translation>
    </message>
</context>
<context>
    <name>msgboxBody2</name>
    <message>
        <source>Infra-red</source>
        <translation>红外</translation>
    </message>
    <message>
        <source>Motion detection</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <source>Other message</source>
        <translation>其他消息</translation>
    </message>
    <message>
        <source>Sound detection</source>
        <translation>声音侦测</translation>
    </message>
    <message>
        <source>System message</source>
        <translation>系统消息</translation>
    </message>
</context>
<context>
    <name>msgboxshow</name>
    <message>
        <source>Alarm information</source>
        <translation>报警消息</translation>
    </message>
    <message>
        <source>Msg Send</source>
        <translation>消息中心</translation>
    </message>
    <message>
        <source>System message</source>
        <translation>系统消息</translation>
    </message>
</context>
<context>
    <name>myInputDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>mydevicelist</name>
    <message>
        <source>Form</source>
        <translation>窗口</translation>
    </message>
</context>
<context>
    <name>orvaDevice</name>
    <message>
        <source>Connection failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Faile to share equipment(%1)</source>
        <translation>分享设备失败（%1）</translation>
    </message>
    <message>
        <source>Successful share equipment</source>
        <translation>分享设备成功</translation>
    </message>
    <message>
        <source>The abolition of public sharing failed</source>
        <translation>取消公开分享失败</translation>
    </message>
    <message>
        <source>The device is already public share</source>
        <translation>设备已公开分享</translation>
    </message>
    <message>
        <source>The device is currently public share, if private sharing, will be cancelled automatically public share, continue to operate?</source>
        <translation>设备当前为公开分享，如果私有分享，将自动取消公开分享，是否继续？</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Failed to start view play(%1)</source>
        <translation>开始预览失败(%1)</translation>
    </message>
    <message>
        <source>Operation failure</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>The device has been in the preview.</source>
        <translation>设备已在预览中。</translation>
    </message>
    <message>
        <source>The device is not logined</source>
        <translation>设备未登录</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>The connection has been disconnected</source>
        <translation>连接已断开</translation>
    </message>
</context>
<context>
    <name>orvaHeadWidget</name>
    <message>
        <source>Not logged</source>
        <translation>未登录</translation>
    </message>
    <message>
        <source>System Setup</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>unlogined</source>
        <translation>未登录</translation>
    </message>
</context>
<context>
    <name>personalinfo</name>
    <message>
        <source>After repeated password cannot be empty!</source>
        <translation>重复密码不能为空！</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>Chinese_s</source>
        <translation>Chinese_s</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Confim password</source>
        <translation>重复新密码：</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>邮箱：</translation>
    </message>
    <message>
        <source>Edit name</source>
        <translation>修改别名</translation>
    </message>
    <message>
        <source>Edit password</source>
        <translation>提交</translation>
    </message>
    <message>
        <source>Edit sign</source>
        <translation>修改签名</translation>
    </message>
    <message>
        <source>Enter the old password</source>
        <translation>请输入原始密码</translation>
    </message>
    <message>
        <source>Enter the password (6~12)</source>
        <translation>请输入密码(6~12位)</translation>
    </message>
    <message>
        <source>Enter the password again</source>
        <translation>请再次输入密码</translation>
    </message>
    <message>
        <source>Enter the passwprd (6~12)</source>
        <translation>请输入密码(6~12位)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed modify!</source>
        <translation>密码修改失败！</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg)</source>
        <translation>图片 (*.png *.jpg)</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>与原始密码不匹配！</translation>
    </message>
    <message>
        <source>Mail unknow</source>
        <translation>邮箱未知</translation>
    </message>
    <message>
        <source>Modify Pwd                  》</source>
        <translation>修改密码         》</translation>
    </message>
    <message>
        <source>Modify the alias failure!</source>
        <translation>修改别名失败！</translation>
    </message>
    <message>
        <source>Modify the signature failure!</source>
        <translation>修改签名失败！</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>别名：</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新的密码：</translation>
    </message>
    <message>
        <source>Old password</source>
        <translation>原始密码：</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Personal Info Chang</source>
        <translation>个人账号</translation>
    </message>
    <message>
        <source>Phone Num:</source>
        <translation>电话：</translation>
    </message>
    <message>
        <source>Phone unknow</source>
        <translation>电话未知</translation>
    </message>
    <message>
        <source>Please select your desired language:</source>
        <translation>请选择您需要的语言：</translation>
    </message>
    <message>
        <source>Sign</source>
        <translation>签名：</translation>
    </message>
    <message>
        <source>Success modify!</source>
        <translation>密码修改成功！</translation>
    </message>
    <message>
        <source>Sure to restart the program?</source>
        <translation>是否确定重启该程序？</translation>
    </message>
    <message>
        <source>The new password cannot be empty!</source>
        <translation>新密码不能为空！</translation>
    </message>
    <message>
        <source>The two passwords do not match!</source>
        <translation>两次密码不一致！</translation>
    </message>
    <message>
        <source>This is my character signature!</source>
        <translation>这是我的个性签名！</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Unsubscribe</source>
        <translation>注销账户</translation>
    </message>
    <message>
        <source>Whether to change the language into Chinese,After the restart to take effect!</source>
        <translation>是否更改语言为中文，重启后生效！</translation>
    </message>
    <message>
        <source>Whether to change the language into English,After the restart to take effect!</source>
        <translation>是否更改语言为英文，重启后生效！</translation>
    </message>
</context>
<context>
    <name>pictureManage</name>
    <message>
        <source>My Pictures</source>
        <translation>我的图片</translation>
    </message>
</context>
<context>
    <name>playwidget</name>
    <message>
        <source>Connecting...</source>
        <translation>正在连接...</translation>
    </message>
    <message>
        <source>The connection has been disconnected</source>
        <translation>连接已断开</translation>
    </message>
    <message>
        <source>Stop play</source>
        <translation>停止播放</translation>
    </message>
    <message>
        <source>Start sound</source>
        <translation>开启声音</translation>
    </message>
    <message>
        <source>Stop sound</source>
        <translation>关闭声音</translation>
    </message>
    <message>
        <source>Start talk</source>
        <translation>开启对讲</translation>
    </message>
    <message>
        <source>Stop talk</source>
        <translation>关闭对讲</translation>
    </message>
    <message>
        <source>Fluent</source>
        <translation>流畅</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>标清</translation>
    </message>
    <message>
        <source>HD</source>
        <translation>高清</translation>
    </message>
    <message>
        <source>SHD</source>
        <translation>超清</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>you can&apos;t operate Talk!</source>
        <translation>您不能使用对讲！</translation>
    </message>
    <message>
        <source>Picture has been saved</source>
        <translation>图片已保存</translation>
    </message>
    <message>
        <source>Failed to save picture!</source>
        <translation>保存图片失败！</translation>
    </message>
    <message>
        <source>Failed to start recording</source>
        <translation>开始录像失败</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Under the current state cannot operate SD card storage service!</source>
        <translation>当前状态下无法操作SD卡存储服务！</translation>
    </message>
    <message>
        <source>Under the current state cannot operate cloud storage service!</source>
        <translation>当前状态下无法操作云存储服务！</translation>
    </message>
    <message>
        <source>Will open soon</source>
        <translation>即将开放</translation>
    </message>
</context>
<context>
    <name>powerfrequencySet</name>
    <message>
        <source>50HZ</source>
        <translation>50HZ</translation>
    </message>
    <message>
        <source>60HZ</source>
        <translation>60HZ</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
</context>
<context>
    <name>productInfoLoader</name>
    <message>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>setSystemCfg</name>
    <message>
        <source>After the restart to take effect,Sure to restart the program immediately?</source>
        <translation>重启后生效，确定立刻重启程序吗？</translation>
    </message>
    <message>
        <source>After the restart to take effect,Sure to restart the program?</source>
        <translation>重启后生效，确定重启程序吗？</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Basic Settings</source>
        <translation>基本设置</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>语言设置</translation>
    </message>
    <message>
        <source>Minimize Setting</source>
        <translation>最小化设置</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Start Setting</source>
        <translation>启动设置</translation>
    </message>
    <message>
        <source>Start when the computer is switched on </source>
        <translation>开机时自动启动</translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>The toolbar </source>
        <translation>任务栏</translation>
    </message>
    <message>
        <source>The tray </source>
        <translation>系统托盘</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>When minimizing after, show on:</source>
        <translation>最小化后显示在：</translation>
    </message>
    <message>
        <source>Whether open automatic login:</source>
        <translation>是否开启自动登录：</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
</context>
<context>
    <name>setWifiCFG</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to load Wifi config</source>
        <translation>加载Wi-Fi配置失败</translation>
    </message>
    <message>
        <source>Is current</source>
        <translation>当前</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>信号</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>加密方式</translation>
    </message>
    <message>
        <source>Wifi ID</source>
        <translation>Wi-Fi名称</translation>
    </message>
    <message>
        <source>Wifi Setting</source>
        <translation>Wi-Fi设置</translation>
    </message>
    <message>
        <source>Wifi key</source>
        <translation>Wi-Fi密码</translation>
    </message>
    <message>
        <source>key</source>
        <translation>密码</translation>
    </message>
</context>
<context>
    <name>shareToOtherBubble</name>
    <message>
        <source>Please enter the account to share</source>
        <translation>请输入要分享的账号</translation>
    </message>
    <message>
        <source>Share to</source>
        <translation>分享给</translation>
    </message>
    <message>
        <source>Share to video square</source>
        <translation>分享到视频广场</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Share this device to the video square? Everyone can watch it there.</source>
        <translation>将此设备分享到视频广场？所有人都可以在那里观看。</translation>
    </message>
</context>
<context>
    <name>showDevicePixmapWindow</name>
    <message>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>showDeviceStateDialog</name>
    <message>
        <source>Available space</source>
        <translation>可用空间</translation>
    </message>
    <message>
        <source>Basic information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Business channel</source>
        <translation>商业渠道</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备 ID</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Device information</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>设备型号</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>厂商</translation>
    </message>
    <message>
        <source>My Device</source>
        <translation>我的设备</translation>
    </message>
    <message>
        <source>Not share</source>
        <translation>未分享</translation>
    </message>
    <message>
        <source>Official website</source>
        <translation>官方网站</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>所有者</translation>
    </message>
    <message>
        <source>Public share</source>
        <translation>公开分享</translation>
    </message>
    <message>
        <source>Secret share</source>
        <translation>私密分享</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Storage information</source>
        <translation>存储信息</translation>
    </message>
    <message>
        <source>Storage space</source>
        <translation>存储空间</translation>
    </message>
    <message>
        <source>service phone</source>
        <translation>服务电话</translation>
    </message>
</context>
<context>
    <name>someSettingCFG</name>
    <message>
        <source>180°rotation</source>
        <translation>旋转180°</translation>
    </message>
    <message>
        <source>50HZ</source>
        <translation>50HZ</translation>
    </message>
    <message>
        <source>60HZ</source>
        <translation>60HZ</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Flip Horizontal</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>Flip Vertical</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>Flip screen</source>
        <translation>画面翻转</translation>
    </message>
    <message>
        <source>Format SD card</source>
        <translation>格式化SD卡</translation>
    </message>
    <message>
        <source>Format failed!</source>
        <translation>格式化失败！</translation>
    </message>
    <message>
        <source>Format success!</source>
        <translation>格式化成功！</translation>
    </message>
    <message>
        <source>Initialization</source>
        <translation>初始化</translation>
    </message>
    <message>
        <source>Lan Setting</source>
        <translation>有线网络设置</translation>
    </message>
    <message>
        <source>OSD Setting</source>
        <translation>OSD设置</translation>
    </message>
    <message>
        <source>Parameter setting</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Power frequency</source>
        <translation>电源频率</translation>
    </message>
    <message>
        <source>Restart device</source>
        <translation>重启设备</translation>
    </message>
    <message>
        <source>Restart failed!</source>
        <translation>重启失败！</translation>
    </message>
    <message>
        <source>Restart success!</source>
        <translation>重启成功！</translation>
    </message>
    <message>
        <source>Restore factory settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Restore factory settings failed!</source>
        <translation>恢复出厂设置失败！</translation>
    </message>
    <message>
        <source>Restore factory settings success!</source>
        <translation>恢复出厂设置成功！</translation>
    </message>
    <message>
        <source>SD Card</source>
        <translation>SD卡</translation>
    </message>
    <message>
        <source>Sure to format SD card?</source>
        <translation>确定要格式化SD卡吗？</translation>
    </message>
    <message>
        <source>Sure to restart equipment?</source>
        <translation>确定要重启设备吗？</translation>
    </message>
    <message>
        <source>Sure to restore factory settings?</source>
        <translation>确定要恢复出厂设置吗？</translation>
    </message>
    <message>
        <source>The device did not take the new flip setting.</source>
        <translation>设备未接受新的翻转设置。</translation>
    </message>
    <message>
        <source>The device did not take the new power frequency.</source>
        <translation>设备未接受新的电源频率。</translation>
    </message>
    <message>
        <source>Time Setting</source>
        <translation>时间设置</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Upright</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Wifi Setting</source>
        <translation>Wi-Fi设置</translation>
    </message>
</context>
<context>
    <name>topMenu</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>个人中心</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>录像</translation>
    </message>
</context>
<context>
    <name>userConfig_shareConfig</name>
    <message>
        <source>Share to me</source>
        <translation>分享给我</translation>
    </message>
    <message>
        <source>Shared device</source>
        <translation>已分享设备</translation>
    </message>
</context>
<context>
    <name>userConfig_shareConfig_myShareBox</name>
    <message>
        <source>All users</source>
        <translation>所有用户</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to cancel share to %1</source>
        <translation>取消分享给 %1 失败</translation>
    </message>
    <message>
        <source>Failed to set parivate share</source>
        <translation>设置私有分享失败</translation>
    </message>
    <message>
        <source>Failed to set public share</source>
        <translation>设置公开分享失败</translation>
    </message>
    <message>
        <source>OffLine</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>OnLine</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Private share</source>
        <translation>私有分享</translation>
    </message>
    <message>
        <source>Public share</source>
        <translation>公开分享</translation>
    </message>
    <message>
        <source>Share Type</source>
        <translation>分享类型</translation>
    </message>
    <message>
        <source>ShareList</source>
        <translation>分享列表</translation>
    </message>
</context>
<context>
    <name>userConfig_shareConfig_myShareBox_listBox</name>
    <message>
        <source>Public Share</source>
        <translation>公开分享</translation>
    </message>
    <message>
        <source>This account&apos;s name is too long: its share cannot be cancelled here</source>
        <translation>此账号名称过长，无法在此取消其分享</translation>
    </message>
</context>
<context>
    <name>userConfig_shareConfig_shareToMeBox</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to cancel the collection of device</source>
        <translation>取消收藏设备失败</translation>
    </message>
    <message>
        <source>Failed to collect device</source>
        <translation>收藏设备失败</translation>
    </message>
    <message>
        <source>Failed to remove device</source>
        <translation>删除设备失败</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Sure to delete device &quot;%1&quot;</source>
        <translation>确定删除设备“%1”吗</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>unknowAddress</source>
        <translation>未知地址</translation>
    </message>
</context>
<context>
    <name>videoFlapSetting</name>
    <message>
        <source>180rotation</source>
        <translation>旋转180°</translation>
    </message>
    <message>
        <source>Flip the screen</source>
        <translation>画面翻转</translation>
    </message>
    <message>
        <source>Fluent</source>
        <translation>流畅</translation>
    </message>
    <message>
        <source>HD</source>
        <translation>高清</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>标清</translation>
    </message>
    <message>
        <source>SHD</source>
        <translation>超清</translation>
    </message>
    <message>
        <source>Upright</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>Video Quality</source>
        <translation>视频质量</translation>
    </message>
</context>
<context>
    <name>videoManage</name>
    <message>
        <source>All Devices</source>
        <translation>所有设备</translation>
    </message>
    <message>
        <source>By Date</source>
        <translation>按日期</translation>
    </message>
    <message>
        <source>Record file</source>
        <translation>录像文件</translation>
    </message>
</context>
<context>
    <name>viewMp4Dialog</name>
    <message>
        <source>Local playback</source>
        <translation>本地回放</translation>
    </message>
</context>
<context>
    <name>viewPictureDialog</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一张</translation>
    </message>
    <message>
        <source>Photo View</source>
        <translation>图片查看</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一张</translation>
    </message>
    <message>
        <source>Sure to delete picure %1 ?</source>
        <translation>确定删除图片 %1 吗？</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>welecomFrame</name>
    <message>
        <source>+ added device</source>
        <translation>+ 添加设备</translation>
    </message>
    <message>
        <source>Local Mode</source>
        <translation>本地模式</translation>
    </message>
    <message>
        <source>Video Square</source>
        <translation>视频广场</translation>
    </message>
    <message>
        <source>login/registration</source>
        <translation>登录/注册</translation>
    </message>
</context>
<context>
    <name>workwindow</name>
    <message>
        <source>Collection equipment</source>
        <translation>收藏设备</translation>
    </message>
    <message>
        <source>Devices shared to me</source>
        <translation>分享给我的设备</translation>
    </message>
    <message>
        <source>Local Update</source>
        <translation>本地刷新</translation>
    </message>
    <message>
        <source>Local device</source>
        <translation>本地设备</translation>
    </message>
    <message>
        <source>My Devices</source>
        <translation>我的设备</translation>
    </message>
    <message>
        <source>Public device</source>
        <translation>公共设备</translation>
    </message>
    <message>
        <source>-----------------------------------------------------------</source>
        <translation>-----------------------------------------------------------</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>123456User</source>
        <translation>123456User</translation>
    </message>
    <message>
        <source>Account login</source>
        <translation>账号登录</translation>
    </message>
    <message>
        <source>Add Device</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>After login account can do this!</source>
        <translation>登录账号后才能进行此操作！</translation>
    </message>
    <message>
        <source>Alarm Message</source>
        <translation>报警消息</translation>
    </message>
    <message>
        <source>Collect</source>
        <translation>收藏</translation>
    </message>
    <message>
        <source>Collect failed!(%1)</source>
        <translation>收藏失败！(%1)</translation>
    </message>
    <message>
        <source>Config device</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>删除设备</translation>
    </message>
    <message>
        <source>Delete device success</source>
        <translation>删除设备成功</translation>
    </message>
    <message>
        <source>Device Manage</source>
        <translation>设备管理</translation>
    </message>
    <message>
        <source>Device State</source>
        <translation>设备状态</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>设备类型</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Exit full screen</source>
        <translation>退出全屏</translation>
    </message>
    <message>
        <source>Failed to delete device</source>
        <translation>删除设备失败</translation>
    </message>
    <message>
        <source>Friend Share</source>
        <translation>好友分享</translation>
    </message>
    <message>
        <source>Local Device</source>
        <translation>本地设备</translation>
    </message>
    <message>
        <source>Local login can&apos;t operate!</source>
        <translation>本地登录无法操作！</translation>
    </message>
    <message>
        <source>My Camera &gt;</source>
        <translation>我的摄像机 &gt;</translation>
    </message>
    <message>
        <source>My Collect</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <source>My Collection</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <source>My Device</source>
        <translation>我的设备</translation>
    </message>
    <message>
        <source>No device currently selected!</source>
        <translation>当前未选择设备！</translation>
    </message>
    <message>
        <source>Praise</source>
        <translation>点赞</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>South Korea Seoul</source>
        <translation>韩国首尔</translation>
    </message>
    <message>
        <source>Sure to delete device &quot;%1&quot;</source>
        <translation>确定删除设备“%1”</translation>
    </message>
    <message>
        <source>Sure to delete device &quot;%1&quot; ?</source>
        <translation>确定删除设备“%1”？</translation>
    </message>
    <message>
        <source>Sure to delete device &quot;%1&quot;, At window number %2 !</source>
        <translation>确定删除设备“%1”，它正在第%2号窗口播放！</translation>
    </message>
    <message>
        <source>This is my character signature!</source>
        <translation>这是我的个性签名！</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>View Photo      </source>
        <translation>查看图片      </translation>
    </message>
    <message>
        <source>View Recording</source>
        <translation>查看录像</translation>
    </message>
    <message>
        <source>friend Share Device</source>
        <translation>好友分享的设备</translation>
    </message>
    <message>
        <source>local update</source>
        <translation>本地刷新</translation>
    </message>
    <message>
        <source>log name</source>
        <translation>登录名</translation>
    </message>
    <message>
        <source>my Collect Device</source>
        <translation>我收藏的设备</translation>
    </message>
    <message>
        <source>myself Device</source>
        <translation>我的设备</translation>
    </message>
    <message>
        <source>this is Signature!</source>
        <translation>这是签名！</translation>
    </message>
    <message>
        <source>unlogin</source>
        <translation>未登录</translation>
    </message>
</context>
<context>
    <name>addRecordPlanDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>End Time</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Please select at least one day</source>
        <translation>请至少选择一天</translation>
    </message>
    <message>
        <source>Record Plan</source>
        <translation>录像计划</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>Start Time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Start time must be earlier than the end time</source>
        <translation>开始时间必须早于结束时间</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
</context>
<context>
    <name>setRecordPlanDialog</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to load record plan config</source>
        <translation>加载录像计划配置失败</translation>
    </message>
    <message>
        <source>Failed to save plan</source>
        <translation>保存计划失败</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>SD Card</source>
        <translation>SD卡</translation>
    </message>
    <message>
        <source>SD card plan management</source>
        <translation>SD卡录像计划管理</translation>
    </message>
    <message>
        <source>Supports up to 3 plans</source>
        <translation>最多支持3个计划</translation>
    </message>
</context>
<context>
    <name>setOsdDialog</name>
    <message>
        <source>12 hour</source>
        <translation>12小时</translation>
    </message>
    <message>
        <source>24 hour</source>
        <translation>24小时</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Coordinate:</source>
        <translation>坐标：</translation>
    </message>
    <message>
        <source>Custom string 1</source>
        <translation>自定义字符串1</translation>
    </message>
    <message>
        <source>Custom string 2</source>
        <translation>自定义字符串2</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Display attribute:</source>
        <translation>显示属性：</translation>
    </message>
    <message>
        <source>Display channel name</source>
        <translation>显示通道名称</translation>
    </message>
    <message>
        <source>Display time</source>
        <translation>显示时间</translation>
    </message>
    <message>
        <source>Display week:</source>
        <translation>显示星期：</translation>
    </message>
    <message>
        <source>Do not display</source>
        <translation>不显示</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to load osd settings</source>
        <translation>加载OSD设置失败</translation>
    </message>
    <message>
        <source>Failed to save osd settings</source>
        <translation>保存OSD设置失败</translation>
    </message>
    <message>
        <source>Osd Settings</source>
        <translation>OSD设置</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>String is too long</source>
        <translation>字符串太长</translation>
    </message>
    <message>
        <source>String:</source>
        <translation>字符串：</translation>
    </message>
    <message>
        <source>Time format:</source>
        <translation>时间格式：</translation>
    </message>
    <message>
        <source>Time system:</source>
        <translation>时间制式：</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>Twinkle</source>
        <translation>闪烁</translation>
    </message>
    <message>
        <source>XX Day XX Month XXXX Year</source>
        <translation>XX日XX月XXXX年</translation>
    </message>
    <message>
        <source>XX Month XX Day XXXX Year</source>
        <translation>XX月XX日XXXX年</translation>
    </message>
    <message>
        <source>XX-XX-XXXX Day Month Year</source>
        <translation>XX-XX-XXXX 日月年</translation>
    </message>
    <message>
        <source>XX-XX-XXXX Month Day Year</source>
        <translation>XX-XX-XXXX 月日年</translation>
    </message>
    <message>
        <source>XXXX Year XX Month XX Day</source>
        <translation>XXXX年XX月XX日</translation>
    </message>
    <message>
        <source>XXXX-XX-XX Year Month Day</source>
        <translation>XXXX-XX-XX 年月日</translation>
    </message>
</context>
<context>
    <name>setosddlg</name>
    <message>
        <source>12-hour</source>
        <translation>12小时制</translation>
    </message>
    <message>
        <source>24-hour</source>
        <translation>24小时制</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Donot Show</source>
        <translation>不显示</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to load osd settings</source>
        <translation>加载OSD设置失败</translation>
    </message>
    <message>
        <source>Flicker</source>
        <translation>闪烁</translation>
    </message>
    <message>
        <source>Osd Settings</source>
        <translation>OSD设置</translation>
    </message>
    <message>
        <source>Please select a need to display the location of the drag</source>
        <translation>请拖动方框选择显示的位置</translation>
    </message>
    <message>
        <source>Please select the desired option in the video display</source>
        <translation>请选择需要在视频中显示的选项</translation>
    </message>
    <message>
        <source>Save Setting</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>Settings OSD Info failed!</source>
        <translation>设置OSD信息失败！</translation>
    </message>
    <message>
        <source>Settings OSD Info successful!</source>
        <translation>设置OSD信息成功！</translation>
    </message>
    <message>
        <source>Show Week</source>
        <translation>显示星期</translation>
    </message>
    <message>
        <source>Time Type</source>
        <translation>时间格式</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>xx-xx-xxxx DMY</source>
        <translation>xx-xx-xxxx 日月年</translation>
    </message>
    <message>
        <source>xx-xx-xxxx MDY</source>
        <translation>xx-xx-xxxx 月日年</translation>
    </message>
    <message>
        <source>xxDxxMxxxxY</source>
        <translation>xx日xx月xxxx年</translation>
    </message>
    <message>
        <source>xxMxxDxxxxY</source>
        <translation>xx月xx日xxxx年</translation>
    </message>
    <message>
        <source>xxxx-xx-xx YMD</source>
        <translation>xxxx-xx-xx 年月日</translation>
    </message>
    <message>
        <source>xxxxYxxMxxD</source>
        <translation>xxxx年xx月xx日</translation>
    </message>
    <message>
        <source>yyyy-mm-dd</source>
        <translation>年-月-日</translation>
    </message>
</context>
<context>
    <name>setosdtimeandname_xy</name>
    <message>
        <source>set name</source>
        <translation>设置名称</translation>
    </message>
    <message>
        <source>set time</source>
        <translation>设置时间</translation>
    </message>
</context>
<context>
    <name>cloudReplay</name>
    <message>
        <source>Not enough memory to play the recording</source>
        <translation>内存不足，无法播放录像</translation>
    </message>
    <message>
        <source>The cloud storage could not be reached</source>
        <translation>无法连接云存储</translation>
    </message>
    <message>
        <source>The cloud storage is sending too slowly</source>
        <translation>云存储传输过慢</translation>
    </message>
    <message>
        <source>The cloud storage refused the recording</source>
        <translation>云存储拒绝了该录像请求</translation>
    </message>
    <message>
        <source>The cloud storage sent a damaged recording</source>
        <translation>云存储返回的录像已损坏</translation>
    </message>
    <message>
        <source>The cloud storage stopped answering</source>
        <translation>云存储已停止响应</translation>
    </message>
    <message>
        <source>The recording could not be played</source>
        <translation>无法播放录像</translation>
    </message>
    <message>
        <source>The recording&apos;s storage details are not valid</source>
        <translation>录像的存储信息无效</translation>
    </message>
    <message>
        <source>This recording is kept in a cloud storage the program cannot read</source>
        <translation>该录像保存在本程序无法读取的云存储中</translation>
    </message>
</context>
<context>
    <name>replayDialog</name>
    <message>
        <source>Failed to open sound</source>
        <translation>打开声音失败</translation>
    </message>
    <message>
        <source>Failed to save picture!</source>
        <translation>保存图片失败！</translation>
    </message>
    <message>
        <source>No record</source>
        <translation>没有录像</translation>
    </message>
    <message>
        <source>Picture has been saved</source>
        <translation>图片已保存</translation>
    </message>
</context>
<context>
    <name>msgboxBody</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt;The user &lt;/span&gt;&lt;a href=&quot;user(%1)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; has share the device &lt;/span&gt;&lt;a href=&quot;device(%2)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%3&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; to you&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt;用户 &lt;/span&gt;&lt;a href=&quot;user(%1)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; 将设备 &lt;/span&gt;&lt;a href=&quot;device(%2)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%3&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; 分享给了您&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt;The user &lt;/span&gt;&lt;a href=&quot;user(%1)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; has cancelled the share of device &lt;/span&gt;&lt;a href=&quot;device(%2)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%3&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt;用户 &lt;/span&gt;&lt;a href=&quot;user(%1)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; 取消了设备 &lt;/span&gt;&lt;a href=&quot;device(%2)&quot;&gt;&lt;span style=&quot; font-size:12pt; text-decoration: underline; color:#48a5fa;&quot;&gt;%3&lt;/span&gt;&lt;/a&gt;&lt;span style=&quot; font-family:&apos;Arial&apos;; font-size:12pt; color:#666666;&quot;&gt; 的分享&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>userconfig_mydevicebox_toolbar</name>
    <message>
        <source>Alarm</source>
        <translation>报警</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
</context>
</TS>
